#include "server/service/BackupRotation.h"

#include <algorithm>
#include <cctype>

namespace vnt {
namespace {

std::optional<std::chrono::system_clock::time_point> LastWriteTime(
    const std::filesystem::directory_entry& entry) {
    std::error_code error;
    auto time = entry.last_write_time(error);
    if (error) return std::nullopt;
    return std::chrono::file_clock::to_sys(time);
}

}  // namespace

bool MatchesBackupPattern(std::string_view name) {
    static constexpr std::string_view kSuffix = ".vtp.bak";
    if (name.size() < kSuffix.size()) return false;
    return std::equal(kSuffix.begin(), kSuffix.end(), name.end() - kSuffix.size(),
                      [](char a, char b) { return a == std::tolower((unsigned char)b); });
}

BackupScan ScanBackups(const std::filesystem::path& folder,
                       std::chrono::system_clock::time_point now) {
    BackupScan scan;
    if (!std::filesystem::exists(folder)) {
        std::filesystem::create_directories(folder);
        return scan;
    }
    auto earliest = now;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!MatchesBackupPattern(entry.path().filename().string())) continue;
        auto time = LastWriteTime(entry);
        if (!time) continue;
        ++scan.count;
        if (*time < earliest) {
            earliest = *time;
            scan.oldest = entry.path();
        }
    }
    return scan;
}

std::optional<std::string> BackupFileName(std::string_view fileName, std::string_view stamp) {
    auto at = fileName.find(".vtp");
    if (at == std::string_view::npos) return std::nullopt;
    std::string name(fileName.substr(0, at));
    name.append("_").append(stamp).append(fileName.substr(at)).append(".bak");
    return name;
}

}  // namespace vnt
