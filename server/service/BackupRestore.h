// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The administrator's history of the phrase file: the list of its backups and the restore of
// one of them. A restore takes only a name that the backup listing itself produced, and only
// while no workstation holds the edit lock and the file is writable and transferred by the
// service (mode 0). The chosen backup is copied to a temporary file beside the phrase file and
// put in place by ReplacePhraseFile, which backs up the current file first (even with backups
// off) and renames the copy over it, so a download running meanwhile sends the old or the new
// content whole. The copy is made before the backup because the backup's rotation may delete the
// oldest backup, which may be the one chosen. Right before the rename, under ServerLock, the
// lock and the file are checked again: a file replaced meanwhile (an upload) is not overwritten.
#include <string>
#include <string_view>
#include <vector>

#include "server/service/BackupRotation.h"

namespace vnt {

class VantorService;

struct RestoreOutcome {
    enum class Result { Restored, UnknownName, Locked, ReadOnly, NotShared, Changed, Failed };
    Result result = Result::Restored;
    std::string detail;  // the lock holder (Locked) or the failure's text (Failed)
};

// The backups of the current phrase file, newest first. Main loop.
std::vector<BackupInfo> PhraseFileBackups(VantorService& service);

// Copies a whole file, so it runs off the main loop (any thread). Logs a restore; on success the
// manager gets the file status, every workstation's next download sends the restored content
// (the last editor is cleared too).
RestoreOutcome RestoreBackup(VantorService& service, std::string_view name);

// "backup:" + name + ";" + size in bytes + ";" + last-write time in the server's date-time text.
std::string BackupListMessage(const BackupInfo& backup);

// The reply to "restorebackup:": "restorebackup:OK", or "restorebackup:" + "unknown",
// "locked;" + ID, "readonly", "notshared", "changed" or "failed;" + the failure's text.
std::string RestoreReply(const RestoreOutcome& outcome);

}  // namespace vnt
