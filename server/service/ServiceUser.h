// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Started as root by hand (the packaged unit starts it as its own user), vntserver serves with
// the rights of the service user, so that no administrator's setting, such as a phrase file
// location of /etc/shadow, reaches what only root may read or write. Root first does what needs
// root: it creates the folders the service writes to, owned by that user. Then it gives root up
// for good (supplementary groups: the user's and the admin group; group; user) and keeps only
// the right to bind ports below 1024, before the service object and its threads exist.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "adminsocket/UserDirectory.h"
#include "server/service/ServerPaths.h"

namespace vnt {

inline constexpr const char* kDefaultServiceUser = "vantor";

// A reason not to start, for the administrator.
class StartRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The user to switch to; nothing when the server keeps the user it was started as (it is not
// root, or --user names root). Throws StartRefused for a root start without such a user and
// for --user given to a server that is not root and cannot switch.
std::optional<UserAccount> ChooseServiceUser(uid_t euid,
                                             const std::optional<std::string>& requested,
                                             const UserDirectory& users);

// What root prepares for the service user (below), then the switch; nothing happens when the
// server keeps its user. Throws StartRefused.
void HandOverToServiceUser(const std::optional<std::string>& requested, const ServerPaths& paths,
                           const std::filesystem::path& adminSocket, const std::string& adminGroup,
                           const UserDirectory& users);

}  // namespace vnt
