// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Who may use the admin socket: root, the user the server runs as, and members of the admin
// group (by the peer's group at connect time, or the primary and supplementary groups of its
// user). The group is looked up at every check, so changes apply without a restart.
#include <sys/types.h>

#include <memory>
#include <string>

#include "adminsocket/UserDirectory.h"

namespace vnt {

struct PeerIdentity {
    uid_t uid = 0;
    gid_t gid = 0;
};

class AdminPeerCheck {
  public:
    AdminPeerCheck(uid_t serverUid, std::string adminGroup,
                   std::shared_ptr<const UserDirectory> directory)
        : serverUid_(serverUid),
          adminGroup_(std::move(adminGroup)),
          directory_(std::move(directory)) {}

    bool Allowed(const PeerIdentity& peer) const;
    // The peer's user name; "uid " + number when the user database does not know it.
    std::string UserName(const PeerIdentity& peer) const;

  private:
    bool InAdminGroup(const PeerIdentity& peer) const;

    uid_t serverUid_;
    std::string adminGroup_;
    std::shared_ptr<const UserDirectory> directory_;
};

}  // namespace vnt
