// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whom a manager may talk to at an admin socket. Before anything is sent (a new password, the
// frames of the shared key), the socket must be one no stranger can have put there:
//  - its folder belongs to this user or root, or to a user root gave it to (the folder's parent
//    belongs to root and nobody else may write there, as /run/vantor under /run), and no other
//    user may write to the folder;
//  - the program listening there runs as root, as this user or as the folder's owner (the
//    service user of the system socket).
// A socket another local user made first (say in /tmp/vantor-UID, where an admin tool looks when
// XDG_RUNTIME_DIR is not set) fails one of them.
#include <sys/types.h>

#include <filesystem>
#include <vector>

#include "adminsocket/UserDirectory.h"

namespace vnt {

class SocketTrust {
  public:
    // Checks the socket's folder. Throws AdminError(NotTrusted) with a message that names the
    // folder and its owner. A folder that cannot be looked at is left to connect(2) to report.
    SocketTrust(std::filesystem::path socket, uid_t caller, const UserDirectory& users);

    // Checks who listens at a connected socket; throws AdminError(NotTrusted) naming the path and
    // that user.
    void CheckPeer(int fd) const;

  private:
    [[noreturn]] void Refuse(const std::string& reason) const;

    std::filesystem::path socket_;
    const UserDirectory& users_;
    std::vector<uid_t> trusted_;  // whose program may listen there
};

}  // namespace vnt
