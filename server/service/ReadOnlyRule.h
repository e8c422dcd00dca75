// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When the phrase file counts as read-only, for its status and for storing an upload alike.
#include <filesystem>
#include <optional>

namespace vnt {

// Read-only stands for "this service cannot write it": no write permission bit at all (which
// binds even root), no write access for the service's user, or a folder it cannot write (an
// upload replaces the file by a rename in its folder). Status questions come all day, so the
// common case costs one stat(2) and one access(2) (two for a user other than root). Nothing
// when the file does not exist.
std::optional<bool> FileIsReadOnly(const std::filesystem::path& file);
// No write access for the service's user, or a read-only mount, which binds even root (a
// systemd unit's ProtectSystem= makes every folder outside its ReadWritePaths= one).
bool FolderIsReadOnly(const std::filesystem::path& folder);

}  // namespace vnt
