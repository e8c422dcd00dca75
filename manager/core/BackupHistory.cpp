#include "manager/core/BackupHistory.h"

#include <utility>

namespace vnt::manager {

void BackupHistory::Add(std::string_view payload) {
    if (std::optional<BackupRecord> backup = ParseBackupRecord(payload))
        incoming_.push_back(std::move(*backup));
}

void BackupHistory::Finish() {
    shown_ = std::exchange(incoming_, {});
}

void BackupHistory::Clear() {
    shown_.clear();
    incoming_.clear();
    restoring_ = {};
}

}  // namespace vnt::manager
