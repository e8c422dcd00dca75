// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/adminpipe/AdminPeerCheck.h"

#include <algorithm>

namespace vnt {

// Decides from a peer's user and group ids whether it may use the admin socket. The two id
// comparisons come first, so root and the server's own user need no directory lookup and get in
// even when the group is unknown.
bool AdminPeerCheck::Allowed(const PeerIdentity& peer) const {
    return peer.uid == 0 || peer.uid == serverUid_ || InAdminGroup(peer);
}

std::string AdminPeerCheck::UserName(const PeerIdentity& peer) const {
    std::optional<UserAccount> account = directory_->Account(peer.uid);
    return account ? account->name : "uid " + std::to_string(peer.uid);
}

bool AdminPeerCheck::InAdminGroup(const PeerIdentity& peer) const {
    // An empty group name turns access by group off.
    if (adminGroup_.empty()) return false;
    std::optional<gid_t> admins = directory_->GroupId(adminGroup_);
    if (!admins) return false;
    // The peer's own group settles it without an account lookup; otherwise the account's primary
    // and then its other groups are tried.
    if (peer.gid == *admins) return true;
    std::optional<UserAccount> account = directory_->Account(peer.uid);
    if (!account) return false;
    if (account->primaryGroup == *admins) return true;
    std::vector<gid_t> groups = directory_->GroupsOf(*account);
    return std::find(groups.begin(), groups.end(), *admins) != groups.end();
}

}  // namespace vnt
