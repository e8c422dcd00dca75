// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/AuthorNotes.h"

#include <shared_mutex>

#include "common/IsoTime.h"
#include "server/service/VantorService.h"
#include "wire/AdminWords.h"

namespace vnt {
namespace {

void NoteAuthor(VantorService& service, SavedBy author) {
    PhraseFileStore& phrases = service.Phrases();
    author.at = service.GetClock().Now();
    service.Authors().FileReplaced(phrases.FileLocation(), phrases.BackupFolder(), author);
}

}  // namespace

void NoteUploadAuthor(VantorService& service, const std::string& clientID) {
    std::string ip;
    {
        std::shared_lock guard(service.ServerLock());
        const int index = service.Clients().IndexOf(clientID);
        if (index >= 0) ip = service.Clients().Entry(index).IP;
    }
    NoteAuthor(service, {SavedBy::Kind::Client, clientID, ip, {}});
}

void NoteRestoreAuthor(VantorService& service) {
    NoteAuthor(service, {SavedBy::Kind::Admin, service.Authors().Administrator(), "", {}});
}

std::string BackupAuthorMessage(const BackupInfo& backup, const std::optional<SavedBy>& author) {
    std::string message =
        std::string(admin::kBackupAuthor) + ":" + IsoUtcTime(backup.lastWrite) + ";";
    if (!author) return message + ";;;";
    return message + IsoUtcTime(author->at) + ";" +
           (author->kind == SavedBy::Kind::Client ? "client" : "admin") + ";" + author->ip + ";" +
           author->who;
}

}  // namespace vnt
