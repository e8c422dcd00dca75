#pragma once
// The pieces of the phrase file's rotating backups that need no service state: naming a backup
// and scanning the backup folder for the count and the oldest backup.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vnt {

struct BackupScan {
    int count = 0;
    std::optional<std::filesystem::path> oldest;
};

// True for a name the scan counts: it ends with ".vtp.bak" (letter case ignored).
bool MatchesBackupPattern(std::string_view name);

// Scans for entries matching "*.vtp.bak". A missing folder is created and counts 0. Entries
// dated `now` or later are counted but never chosen as the oldest; of equal times the first
// listed stays. Throws std::filesystem::filesystem_error when the folder cannot be read.
BackupScan ScanBackups(const std::filesystem::path& folder,
                       std::chrono::system_clock::time_point now);

// The file name with "_" + stamp inserted before the first ".vtp" and ".bak" appended; nothing
// when the name holds no ".vtp" (compared case-sensitively).
std::optional<std::string> BackupFileName(std::string_view fileName, std::string_view stamp);

}  // namespace vnt
