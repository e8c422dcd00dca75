// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pieces of the phrase file's rotating backups that need no service state: naming a backup,
// scanning the backup folder for the count and the oldest backup, and listing the backups of
// one phrase file for the administrator to choose from.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vnt {

struct ScannedBackup {
    std::filesystem::path path;
    std::chrono::system_clock::time_point lastWrite;
};

struct BackupScan {
    int count = 0;
    std::optional<std::filesystem::path> oldest;
    std::vector<ScannedBackup> backups;  // every counted entry, in the order listed
};

// What the rotation keeps: the newest maxCount backups and, beyond them, the newest backup of
// each of the last keepDays local calendar days (today included), so that a burst of saves
// today cannot rotate out yesterday's version.
struct RotationRule {
    int maxCount = 0;
    int keepDays = 0;
};

// True for a name the scan counts: it ends with ".vtp.bak" (letter case ignored).
bool MatchesBackupPattern(std::string_view name);

// Scans for entries matching "*.vtp.bak". A missing folder is created and counts 0. Entries
// dated `now` or later are counted but never chosen as the oldest; of equal times the first
// listed stays. Throws std::filesystem::filesystem_error when the folder cannot be read.
BackupScan ScanBackups(const std::filesystem::path& folder,
                       std::chrono::system_clock::time_point now);

// The backup the rotation deletes next: the oldest one (first listed of equal times) that the
// rule does not keep, never one dated `now` or later, and never `spared` (the backup just
// made); nothing when every backup is kept. Counts only what `scan` holds.
std::optional<std::filesystem::path> NextExpiredBackup(const BackupScan& scan,
                                                       const RotationRule& rule,
                                                       std::chrono::system_clock::time_point now,
                                                       const std::filesystem::path& spared = {});

// The file name with "_" + stamp inserted before the first ".vtp" and ".bak" appended; nothing
// when the name holds no ".vtp" (compared case-sensitively).
std::optional<std::string> BackupFileName(std::string_view fileName, std::string_view stamp);

// One backup as the administrator's history list shows it.
struct BackupInfo {
    std::string name;  // the file name in the backup folder, no folder part
    std::uintmax_t size = 0;
    std::chrono::system_clock::time_point lastWrite;
};

// True for a backup name of the phrase file named phraseFileName: what the scan counts, made
// from that name (the part before the first ".vtp", "_", a stamp, the rest and ".bak"), and
// holding no character that a one-line admin message cannot carry.
bool IsBackupOf(std::string_view backupName, std::string_view phraseFileName);

// The regular files of the folder (never symbolic links) that are backups of the phrase file,
// newest first (of equal times the greater name first). A missing or unreadable folder lists
// nothing.
std::vector<BackupInfo> ListBackups(const std::filesystem::path& folder,
                                    std::string_view phraseFileName);

// The listed backup whose name is exactly `name`, or nullptr. Only names the listing itself
// produced can match, so a path, ".." or a name from another folder never does.
const BackupInfo* FindListedBackup(const std::vector<BackupInfo>& backups, std::string_view name);

}  // namespace vnt
