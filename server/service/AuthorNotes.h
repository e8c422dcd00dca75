// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the service tells BackupAuthors who replaced the phrase file, and the admin message that
// names the author of a listed backup:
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

// The upload of the client `clientID` has replaced the phrase file (any thread).
void NoteUploadAuthor(VantorService& service, const std::string& clientID);
// The administrator connected now has restored the phrase file from a backup (main loop).
void NoteRestoreAuthor(VantorService& service);

std::string BackupAuthorMessage(const BackupInfo& backup, const std::optional<SavedBy>& author);

}  // namespace vnt
