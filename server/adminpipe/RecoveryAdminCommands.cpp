// SPDX-License-Identifier: GPL-3.0-or-later
// Recovering the phrase file: its history of backups with the restore of one of them, and the
// release of an edit lock that a workstation no longer uses.
#include <array>
#include <map>
#include <optional>
#include <string>

#include "common/IsoTime.h"
#include "server/adminpipe/AdminCommandGroups.h"
#include "server/service/AuthorNotes.h"
#include "server/service/BackupRestore.h"
#include "server/service/EditLockRelease.h"
#include "server/service/VantorService.h"
#include "wire/AdminWords.h"

namespace vnt {
namespace {

// One "backup:" message per backup, newest first, each followed by its "backupby:", then
// "backupsend".
void Backups(VantorService& service, const AdminRequest&) {
    const auto authors =
        service.PhraseFile().Authors().Authors(service.PhraseFile().Store().BackupFolder());
    for (const BackupInfo& backup : PhraseFileBackups(service)) {
        service.NotifyManager(BackupListMessage(backup));
        const auto author = authors.find(backup.name);
        service.NotifyManager(BackupAuthorMessage(
            backup, author == authors.end() ? std::nullopt : std::optional(author->second)));
    }
    service.NotifyManager(admin::kBackupsEnd);
}

// "geteditsince:" + since when the edit lock is held (ISO 8601 UTC); empty when it is free.
void EditSince(VantorService& service, const AdminRequest& request) {
    PhraseFileStore& phrases = service.PhraseFile().Store();
    const bool held = !phrases.EditingBy().empty();
    service.NotifyManager(ReplyTo(request, held ? IsoUtcTime(phrases.EditingSince()) : ""));
}

void Restore(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(RestoreReply(RestoreBackup(service, request.argument)));
}

void ReleaseLock(VantorService& service, const AdminRequest&) {
    service.NotifyManager(ReleaseLockReply(ReleaseEditLockForAdmin(service, std::nullopt)));
}

void ReleaseLockOf(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(
        ReleaseLockReply(ReleaseEditLockForAdmin(service, std::string(request.argument))));
}

constexpr std::array kCommands{
    AdminCommand{admin::kGetBackups, Backups},
    // Copies a whole file: the main loop answers discovery and the watchdog meanwhile.
    AdminCommand{admin::kRestoreBackup, Restore, true},
    AdminCommand{admin::kReleaseLock, ReleaseLock},
    AdminCommand{admin::kReleaseLockOf, ReleaseLockOf},
    AdminCommand{admin::kGetEditSince, EditSince},
};

}  // namespace

std::span<const AdminCommand> RecoveryAdminCommands() {
    return kCommands;
}

}  // namespace vnt
