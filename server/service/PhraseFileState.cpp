// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/PhraseFileState.h"

#include <utility>

#include "server/service/ServerLog.h"

namespace vnt {

// Joins the phrase file's store with the index of who saved each version. The observer set here
// passes each backup the store makes on to the index, while NoteReplacement records the author of
// a new file, stamped with the clock's time and not the caller's.
PhraseFileState::PhraseFileState(const Clock& clock, ServerLog& log, ManagerQueue& manager,
                                 std::function<std::filesystem::path()> defaultLocation)
    : clock_(clock),
      log_(log),
      store_(clock, log, manager, std::move(defaultLocation)),
      authors_(log) {
    store_.SetBackupObserver(
        [this](const auto& file, const auto& backup) { authors_.BackupMade(file, backup); });
}

void PhraseFileState::NoteReplacement(SavedBy author) {
    author.at = clock_.Now();
    authors_.FileReplaced(store_.FileLocation(), store_.BackupFolder(), author);
}

void PhraseFileState::RemoveStaleTempFiles() {
    store_.RemoveStaleTempFiles();
    for (const auto& path : authors_.RemoveLeftovers(store_.BackupFolder()))
        log_.WriteLog("Left-over temporary file removed: " + path.string());
}

}  // namespace vnt
