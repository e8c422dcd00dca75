// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/DamagedFileCopy.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace vnt {
namespace {

namespace fs = std::filesystem;

std::string Stamp(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// "<name>.damaged-" and a stamp of fifteen characters: digits with one "-" after the eighth.
bool IsDamagedCopyOf(const std::string& candidate, const std::string& prefix) {
    if (!candidate.starts_with(prefix) || candidate.size() != prefix.size() + 15) return false;
    for (size_t i = prefix.size(); i < candidate.size(); ++i) {
        const bool dash = i == prefix.size() + 8;
        if (dash ? candidate[i] != '-' : !std::isdigit(static_cast<unsigned char>(candidate[i])))
            return false;
    }
    return true;
}

// The stamps sort by time, so the names do too.
void RemoveOldestCopies(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".damaged-";
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (IsDamagedCopyOf(entry.path().filename().string(), prefix)) {
            copies.push_back(entry.path());
        }
    }
    if (copies.size() <= static_cast<size_t>(kDamagedCopiesKept)) return;
    std::sort(copies.begin(), copies.end());
    for (size_t i = 0; i + kDamagedCopiesKept < copies.size(); ++i) fs::remove(copies[i]);
}

}  // namespace

fs::path KeepDamagedCopy(const fs::path& file, std::chrono::system_clock::time_point now) {
    fs::path copy = file;
    copy += ".damaged-" + Stamp(now);
    std::error_code copyFailed;
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing, copyFailed);
    if (copyFailed) {
        // A file that cannot be read still gets a second name, which needs no read access;
        // the save then puts a new file under the old name.
        fs::remove(copy);
        fs::create_hard_link(file, copy);
    }
    RemoveOldestCopies(file);
    return copy;
}

}  // namespace vnt
