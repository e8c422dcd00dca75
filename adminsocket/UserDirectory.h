// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The users and groups of the system as both ends of the admin socket need them: the server's
// peer check and the user it serves as, the managers' check of whom they talk to. The system
// implementation reads the user and group databases (NSS), tests give their own.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vnt {

struct UserAccount {
    std::string name;
    gid_t primaryGroup = 0;
    uid_t uid = 0;
};

class UserDirectory {
  public:
    virtual ~UserDirectory() = default;
    virtual std::optional<gid_t> GroupId(const std::string& group) const = 0;
    virtual std::optional<UserAccount> Account(uid_t uid) const = 0;
    virtual std::optional<UserAccount> AccountNamed(const std::string& name) const = 0;
    // Every group of the user, the primary one included.
    virtual std::vector<gid_t> GroupsOf(const UserAccount& account) const = 0;
};

class SystemUserDirectory final : public UserDirectory {
  public:
    std::optional<gid_t> GroupId(const std::string& group) const override;
    std::optional<UserAccount> Account(uid_t uid) const override;
    std::optional<UserAccount> AccountNamed(const std::string& name) const override;
    std::vector<gid_t> GroupsOf(const UserAccount& account) const override;
};

// "anna (uid 1000)", or "uid 1000" for a user without an account: how messages name a user.
std::string DescribeUser(const UserDirectory& users, uid_t uid);

}  // namespace vnt
