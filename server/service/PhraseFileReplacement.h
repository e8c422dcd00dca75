// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every replacement of the phrase file, an upload's and a restore's, goes through here, so that
// none can lose a version that a workstation was told was stored. Replacements come one at a
// time (PhraseFileStore::ReplacementLock). Right before the new file is renamed over the phrase
// file, the version it replaces is kept as a backup (MakeBackup; a hard link of the current
// file where the file system allows it, so no bytes are copied), and the rename happens only
// while the caller's condition holds, asked under ServerLock: an edit lock released meanwhile,
// or a file changed meanwhile, is never overwritten. Once the new file is in place, and only
// then, its author is noted for the history (BackupAuthors). Runs on any thread but the main loop's
// (it waits for the disk); throws std::system_error when the new file cannot be flushed or put
// in place.
#include <filesystem>
#include <functional>
#include <string>

#include "common/TempFileBeside.h"
#include "server/registry/ClientEntry.h"
#include "server/service/BackupAuthors.h"

namespace vnt {

class VantorService;

struct PhraseFileReplacement {
    TempFileBeside& content;         // whole; flushed here
    std::filesystem::path target;    // the phrase file it was written beside
    bool backupEvenWhenOff = false;  // a restore keeps the replaced version whatever
    // True while the replacement may take place. Asked with ServerLock held shared (so that
    // nobody takes or releases the edit lock meanwhile) before the backup and again right
    // before the rename.
    std::function<bool()> allowed_Locked;
    SavedBy author;  // who saves; the time is taken when the file is in place
};

struct ReplacementOutcome {
    enum class Result { Replaced, Refused, BackupFailed };
    Result result = Result::Replaced;
    PhraseFileVersion placed;  // Replaced: the version now in place
};

ReplacementOutcome ReplacePhraseFile(VantorService& service,
                                     const PhraseFileReplacement& replacement);

}  // namespace vnt
