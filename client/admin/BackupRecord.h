// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One backup of the phrase file as the server lists it in a "backup:" message: file name, size
// in bytes and last-write time (the server's date-time text), separated by ";". The name is
// the file's own and may hold ";" itself, so the two last fields are taken from the right.
// A newer server follows each with a "backupby:" message: the last-write time and who saved
// that version, when ("backupby:" + modified ";" + saved-at ";" + kind ";" + IP ";" + who, the
// times in ISO 8601 UTC, the last four empty when the author is unknown).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vnt {

struct BackupAuthor {
    std::string kind;  // "client" (a workstation's upload) or "admin" (a restore)
    std::string who;   // the client ID or the administrator's user name
    std::string ip;    // the workstation's address; empty for an administrator
    std::string savedAt;

    bool operator==(const BackupAuthor&) const = default;
};

struct BackupRecord {
    std::string name;
    uint64_t size = 0;
    std::string time;
    // Initialised, so that a record written as {name, size, time} stays complete.
    std::string modified = {};                 // ISO 8601; empty from an older server
    std::optional<BackupAuthor> savedBy = {};  // nothing: unknown

    bool operator==(const BackupRecord&) const = default;
};

// payload: the text after "backup:". Nothing when a field is missing or the size is no number.
std::optional<BackupRecord> ParseBackupRecord(std::string_view payload);
// payload: the text after "backupby:", for the backup listed right before it.
void ApplyBackupAuthor(BackupRecord& record, std::string_view payload);
// The backups of a listing's messages, each with its author when the server named one.
std::vector<BackupRecord> CollectBackups(const std::vector<std::string>& messages);

}  // namespace vnt
