// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/PhraseFileReplacement.h"

#include <sys/stat.h>

#include <mutex>
#include <shared_mutex>

#include "server/service/FileFreshness.h"
#include "server/service/VantorService.h"

namespace vnt {
namespace {

bool Allowed(VantorService& service, const PhraseFileReplacement& replacement) {
    std::shared_lock guard(service.Registry().ServerLock());
    return replacement.allowed_Locked();
}

}  // namespace

ReplacementOutcome ReplacePhraseFile(VantorService& service,
                                     const PhraseFileReplacement& replacement) {
    using Result = ReplacementOutcome::Result;
    PhraseFileStore& phrases = service.PhraseFile().Store();
    std::lock_guard oneAtATime(phrases.ReplacementLock());
    // Most refusals are seen here already, before a backup is made for nothing.
    if (!Allowed(service, replacement)) return {Result::Refused, {}};
    const BackupOutcome backup = phrases.MakeBackup(
        {.evenWhenOff = replacement.backupEvenWhenOff, .replacedRightAfter = true});
    if (!backup) return {Result::BackupFailed, {}};
    bool placed = false;
    try {
        // Flushed after the link, so that on a journalling file system the one commit carries
        // both and the backup folder's flush finds nothing left to do: a save costs what writing
        // the file costs. The backup's name is on disk before the rename can be.
        replacement.content.Flush();
        if (backup.result == BackupOutcome::Result::Made)
            TempFileBeside::SyncFolderOf(backup.backup);
        std::shared_lock guard(service.Registry().ServerLock());
        if (replacement.allowed_Locked()) {
            replacement.content.Rename(replacement.target);
            placed = true;
        }
    } catch (...) {
        phrases.DiscardBackup(backup);  // it holds the version that stays in place
        throw;
    }
    if (!placed) {
        phrases.DiscardBackup(backup);
        return {Result::Refused, {}};
    }
    TempFileBeside::SyncFolderOf(replacement.target);
    service.PhraseFile().NoteReplacement(replacement.author);
    ReplacementOutcome outcome;
    struct stat info {};
    if (::fstat(replacement.content.Fd(), &info) == 0) outcome.placed = VersionOf(info);
    return outcome;
}

}  // namespace vnt
