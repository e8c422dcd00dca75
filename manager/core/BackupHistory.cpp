// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/BackupHistory.h"

#include <utility>

namespace vnt::manager {

// Collects a backup listing record by record in incoming_ and moves it to shown_ at the end;
// lastAdded_ ties an author to the record just before it.
void BackupHistory::Add(std::string_view payload) {
    std::optional<BackupRecord> backup = ParseBackupRecord(payload);
    lastAdded_ = backup.has_value();
    if (backup) incoming_.push_back(std::move(*backup));
}

void BackupHistory::AddAuthor(std::string_view payload) {
    if (lastAdded_) ApplyBackupAuthor(incoming_.back(), payload);
    // A second author in a row is ignored.
    lastAdded_ = false;
}

void BackupHistory::Finish() {
    shown_ = std::exchange(incoming_, {});
}

void BackupHistory::Clear() {
    shown_.clear();
    incoming_.clear();
    lastAdded_ = false;
    restoring_ = {};
}

}  // namespace vnt::manager
