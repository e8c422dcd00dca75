// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the administrator can do about a failure to reach the server, as one command line:
// for a user outside the admin group the usermod line that adds them (the group is the admin
// socket's own), for a server that does not run the systemctl line that starts it. Empty for
// the other failures.
#include <filesystem>
#include <optional>
#include <string>

#include "adminsocket/AdminError.h"

namespace vnt {

// socket: the local admin socket tried; nothing when the server was reached over SSH.
std::string FailureHint(AdminFailure failure, const std::optional<std::filesystem::path>& socket);

}  // namespace vnt
