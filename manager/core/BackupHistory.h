// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The phrase file's backups as the server last listed them, newest first. A listing arrives as
// one "backup:" message per backup and ends with "backupsend"; the list shown changes only when
// a listing is complete, so it never shows half a listing, nor a listing added to the last.
// Also remembers the backup whose restore was asked for, so the answer can name it.
#include <string_view>
#include <vector>

#include "client/admin/BackupRecord.h"

namespace vnt::manager {

class BackupHistory {
  public:
    // One "backup:" payload of the listing being received; one that cannot be read is left out.
    void Add(std::string_view payload);
    // One "backupby:" payload: who saved the backup added last (when it could be read).
    void AddAuthor(std::string_view payload);
    // "backupsend": the listing received is the one shown from now on.
    void Finish();
    // The connection ended: no listing, none in progress, no restore asked for.
    void Clear();
    const std::vector<BackupRecord>& Backups() const { return shown_; }

    void SetRestoreRequest(const BackupRecord& backup) { restoring_ = backup; }
    const BackupRecord& RestoreRequest() const { return restoring_; }

  private:
    std::vector<BackupRecord> shown_;
    std::vector<BackupRecord> incoming_;
    bool lastAdded_ = false;  // the last "backup:" could be read
    BackupRecord restoring_;
};

}  // namespace vnt::manager
