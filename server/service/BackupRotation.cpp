#include "server/service/BackupRotation.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace vnt {
namespace {

std::optional<std::chrono::system_clock::time_point> LastWriteTime(
    const std::filesystem::directory_entry& entry) {
    std::error_code error;
    auto time = entry.last_write_time(error);
    if (error) return std::nullopt;
    return std::chrono::file_clock::to_sys(time);
}

std::optional<BackupInfo> BackupInfoOf(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    if (!entry.is_regular_file(error) || error) return std::nullopt;
    const std::uintmax_t size = entry.file_size(error);
    if (error) return std::nullopt;
    const auto time = LastWriteTime(entry);
    if (!time) return std::nullopt;
    return BackupInfo{entry.path().filename().string(), size, *time};
}

bool NewerFirst(const BackupInfo& a, const BackupInfo& b) {
    return std::tie(a.lastWrite, a.name) > std::tie(b.lastWrite, b.name);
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

bool IsBackupOf(std::string_view backupName, std::string_view phraseFileName) {
    const size_t at = phraseFileName.find(".vtp");
    if (at == std::string_view::npos || !MatchesBackupPattern(backupName)) return false;
    const std::string prefix = std::string(phraseFileName.substr(0, at)) + "_";
    const std::string suffix = std::string(phraseFileName.substr(at)) + ".bak";
    if (backupName.size() < prefix.size() + suffix.size()) return false;
    if (!backupName.starts_with(prefix) || !backupName.ends_with(suffix)) return false;
    return std::none_of(backupName.begin(), backupName.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::vector<BackupInfo> ListBackups(const std::filesystem::path& folder,
                                    std::string_view phraseFileName) {
    std::vector<BackupInfo> backups;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!IsBackupOf(it->path().filename().string(), phraseFileName)) continue;
        if (auto backup = BackupInfoOf(*it)) backups.push_back(std::move(*backup));
    }
    std::sort(backups.begin(), backups.end(), NewerFirst);
    return backups;
}

const BackupInfo* FindListedBackup(const std::vector<BackupInfo>& backups, std::string_view name) {
    for (const BackupInfo& backup : backups)
        if (backup.name == name) return &backup;
    return nullptr;
}

}  // namespace vnt
