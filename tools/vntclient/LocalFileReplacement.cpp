// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntclient/LocalFileReplacement.h"

namespace vnt::client {

// Passes writes and the final commit on to one temporary file made on first use. target_ places
// that file at creation and later names where it ends up.
LocalFileReplacement::LocalFileReplacement(std::filesystem::path target)
    : target_(std::move(target)) {}

TempFileBeside& LocalFileReplacement::Temp() {
    if (!temp_) temp_.emplace(target_, kDownloadTempKind, 0666);
    return *temp_;
}

void LocalFileReplacement::Write(std::string_view bytes) {
    Temp().Write(bytes);
}

void LocalFileReplacement::Commit() {
    Temp().PutInPlace(target_);
}

}  // namespace vnt::client
