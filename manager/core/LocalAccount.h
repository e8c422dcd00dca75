// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Who this manager runs as, and which group may open the local admin socket: what the
// administrator needs to be told when the socket refuses this user.
#include <QString>
#include <filesystem>

namespace vnt::manager {

struct LocalAccount {
    QString user;   // the user this process runs as
    QString group;  // the group that owns the admin socket
};

// The socket's group; the server's default admin group when the socket cannot be looked at.
LocalAccount LocalAccountFor(const std::filesystem::path& adminSocket);

}  // namespace vnt::manager
