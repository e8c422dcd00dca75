// Recovering the phrase file: its history of backups with the restore of one of them, and the
// release of an edit lock that a workstation no longer uses.
#include <array>
#include <optional>
#include <string>

#include "server/adminpipe/AdminCommandGroups.h"
#include "server/service/BackupRestore.h"
#include "server/service/EditLockRelease.h"
#include "server/service/VantorService.h"

namespace vnt {
namespace {

// One "backup:" message per backup, newest first, then "backupsend".
void Backups(VantorService& service, const AdminRequest&) {
    for (const BackupInfo& backup : PhraseFileBackups(service))
        service.NotifyManager(BackupListMessage(backup));
    service.NotifyManager("backupsend");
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
    AdminCommand{"getbackups", Backups},
    // Copies a whole file: the main loop answers discovery and the watchdog meanwhile.
    AdminCommand{"restorebackup:", Restore, true},
    AdminCommand{"releaselock", ReleaseLock},
    AdminCommand{"releaselock:", ReleaseLockOf},
};

}  // namespace

std::span<const AdminCommand> RecoveryAdminCommands() {
    return kCommands;
}

}  // namespace vnt
