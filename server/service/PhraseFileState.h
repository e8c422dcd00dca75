// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PhraseFileState: the shared phrase file as the service keeps it, the file's state and backups
// (PhraseFileStore) together with who saved each version (BackupAuthors). Every backup made of
// the file hands its author on to the backup, and every replacement notes its author here.
//
// Owned by VantorService. Thread-safe, as both parts are: connection threads upload and read,
// the main loop restores and changes the settings. In the service's lock order both parts come
// after ServerLock and before the settings; BackupAuthors' lock is also taken under the
// replacement lock. Failures of the author index are logged and never stop a replacement.
#include <filesystem>
#include <functional>

#include "server/service/BackupAuthors.h"
#include "server/service/PhraseFileStore.h"

namespace vnt {

class PhraseFileState {
  public:
    PhraseFileState(const Clock& clock, ServerLog& log, ManagerQueue& manager,
                    std::function<std::filesystem::path()> defaultLocation);
    PhraseFileState(const PhraseFileState&) = delete;
    PhraseFileState& operator=(const PhraseFileState&) = delete;

    PhraseFileStore& Store() { return store_; }
    const PhraseFileStore& Store() const { return store_; }
    BackupAuthors& Authors() { return authors_; }
    const BackupAuthors& Authors() const { return authors_; }

    // The phrase file now holds what `author` saved (its time is the clock's now).
    void NoteReplacement(SavedBy author);
    // Removes the temporary files that a killed server left beside the phrase file and in the
    // backup folder (uploads, backups, the author index), each with a log line.
    void RemoveStaleTempFiles();

  private:
    const Clock& clock_;
    ServerLog& log_;
    PhraseFileStore store_;
    BackupAuthors authors_;
};

}  // namespace vnt
