// SPDX-License-Identifier: GPL-3.0-or-later
#include "adminsocket/SocketTrust.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>

#include "adminsocket/AdminError.h"

namespace vnt {
namespace {

// Decides from file ownership and kernel-reported credentials whether the admin socket may be
// used. The constructor examines the folder and completes trusted_, which starts with root and the
// caller; CheckPeer later looks the listener's user up in that list. A failed check ends in
// Refuse, which throws.
std::optional<struct stat> StatusOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return status;
}

// Only root can have made the folder and given it to its owner.
bool PlacedByRoot(const std::filesystem::path& folder) {
    std::optional<struct stat> parent = StatusOf(folder.parent_path());
    return parent && parent->st_uid == 0 && (parent->st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

SocketTrust::SocketTrust(std::filesystem::path socket, uid_t caller, const UserDirectory& users)
    : socket_(std::move(socket)), users_(users), trusted_{0, caller} {
    std::error_code error;
    const std::filesystem::path given = socket_.has_parent_path() ? socket_.parent_path() : ".";
    // Resolves symbolic links, so the checks below see the real folder and its real parent.
    const std::filesystem::path folder = std::filesystem::canonical(given, error);
    if (error) return;
    std::optional<struct stat> status = StatusOf(folder);
    if (!status) return;
    const std::string owner = DescribeUser(users_, status->st_uid);
    // Tested before ownership, so even a folder of root's is refused when everyone may write
    // there, as in /tmp itself.
    if (status->st_mode & S_IWOTH)
        Refuse("every user may write to its folder " + folder.string() + " (owner " + owner + ")");
    if (status->st_uid == 0 || status->st_uid == caller) return;
    if (!PlacedByRoot(folder))
        Refuse("its folder " + folder.string() + " belongs to " + owner + ", not to you or root");
    // With a folder of uid 998 directly under root's /run, the list becomes root, the caller and
    // 998.
    trusted_.push_back(status->st_uid);
}

void SocketTrust::CheckPeer(int fd) const {
    ucred peer{};
    socklen_t size = sizeof peer;
    // For a connecting socket the kernel reports the credentials in effect when the peer called
    // listen.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        Refuse("cannot tell who listens there");
    if (std::find(trusted_.begin(), trusted_.end(), peer.uid) != trusted_.end()) return;
    Refuse("the program listening there runs as " + DescribeUser(users_, peer.uid) +
           ", not as you, root or the owner of its folder");
}

void SocketTrust::Refuse(const std::string& reason) const {
    throw AdminError(AdminFailure::NotTrusted,
                     "refusing the admin socket " + socket_.string() + ": " + reason);
}

}  // namespace vnt
