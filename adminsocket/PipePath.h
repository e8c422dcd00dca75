// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the admin socket lives. The server listens at the path given on its command line, else
// at $VANTOR_PIPE, else at the default for the user it runs as: /run/vantor/VantorPipe for root,
// $XDG_RUNTIME_DIR/vantor/VantorPipe for others (/tmp/vantor-UID/VantorPipe when that variable
// is not set).
#include <filesystem>

namespace vnt {

std::filesystem::path SystemPipePath();
// The default for the effective user of this process.
std::filesystem::path DefaultPipePath();
// The server's choice: option, $VANTOR_PIPE, DefaultPipePath().
std::filesystem::path ServerPipePath(const char* option);
// A manager's choice: option, $VANTOR_PIPE, its own user's default when a socket is there,
// else the system-wide one (a member of the admin group reaching the server run by root).
std::filesystem::path ManagerPipePath(const char* option);

}  // namespace vnt
