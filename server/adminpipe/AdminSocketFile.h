// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The admin socket's place in the file system. Before binding: its folder is created when
// missing (mode 0750, group = the admin group when there is one, so only the server's user and
// the admin group can reach the socket), and a socket file left by an earlier run is removed.
// After binding: the socket gets mode 0660 and the admin group.
// Throws std::system_error when the place cannot be prepared: another server is listening
// there, or the path is taken by something that is not a socket.
#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace vnt {

void PrepareAdminSocketPath(const std::filesystem::path& socket, std::optional<gid_t> adminGroup);
void SetAdminSocketAccess(const std::filesystem::path& socket, std::optional<gid_t> adminGroup);

}  // namespace vnt
