// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Who replaces the phrase file, as ReplacePhraseFile notes it for BackupAuthors, and the admin
// message that names the author of a listed backup:
//   "backupby:" + last-write time ";" + saved-at time ";" + "client" or "admin" ";" + IP ";" + who
// with times in ISO 8601 UTC (the saved-at time, the kind, the IP and who empty when unknown).
// It follows the "backup:" message of the same backup directly, so a manager that knows it
// takes it for the backup listed last; older managers ignore the unknown keyword.
#include <map>
#include <optional>
#include <string>

#include "server/service/BackupAuthors.h"
#include "server/service/BackupRotation.h"

namespace vnt {

class VantorService;

// The client `clientID` uploading, with its address (any thread; takes ServerLock shared).
SavedBy UploadAuthor(VantorService& service, const std::string& clientID);
// The administrator connected now, restoring a backup.
SavedBy RestoreAuthor(VantorService& service);

std::string BackupAuthorMessage(const BackupInfo& backup, const std::optional<SavedBy>& author);

}  // namespace vnt
