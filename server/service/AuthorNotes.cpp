// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/AuthorNotes.h"

#include <shared_mutex>

#include "common/IsoTime.h"
#include "server/service/VantorService.h"
#include "wire/AdminWords.h"

namespace vnt {
// Builds the author record for a replaced phrase file, from the registry for an upload or from the
// noted administrator for a restore, and formats such a record as an admin message. An uploading
// client no longer in the registry gets an empty IP.
SavedBy UploadAuthor(VantorService& service, const std::string& clientID) {
    RegistryAccess& registry = service.Registry();
    std::shared_lock guard(registry.ServerLock());
    const int index = registry.Clients().IndexOf(clientID);
    return {
        SavedBy::Kind::Client, clientID, index >= 0 ? registry.Clients().Entry(index).IP : "", {}};
}

SavedBy RestoreAuthor(VantorService& service) {
    return {SavedBy::Kind::Admin, service.PhraseFile().Authors().Administrator(), "", {}};
}

std::string BackupAuthorMessage(const BackupInfo& backup, const std::optional<SavedBy>& author) {
    std::string message =
        std::string(admin::kBackupAuthor) + ":" + IsoUtcTime(backup.lastWrite) + ";";
    // The last-write time already ends in a semicolon; three more leave the four remaining fields
    // empty.
    if (!author) return message + ";;;";
    return message + IsoUtcTime(author->at) + ";" +
           (author->kind == SavedBy::Kind::Client ? "client" : "admin") + ";" + author->ip + ";" +
           author->who;
}

}  // namespace vnt
