#pragma once
// The users and groups of the system as the admin socket's peer check needs them; the system
// implementation reads the user and group databases (NSS), tests give their own.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vnt {

struct UserAccount {
    std::string name;
    gid_t primaryGroup = 0;
};

class UserDirectory {
  public:
    virtual ~UserDirectory() = default;
    virtual std::optional<gid_t> GroupId(const std::string& group) const = 0;
    virtual std::optional<UserAccount> Account(uid_t uid) const = 0;
    // Every group of the user, the primary one included.
    virtual std::vector<gid_t> GroupsOf(const UserAccount& account) const = 0;
};

class SystemUserDirectory final : public UserDirectory {
  public:
    std::optional<gid_t> GroupId(const std::string& group) const override;
    std::optional<UserAccount> Account(uid_t uid) const override;
    std::vector<gid_t> GroupsOf(const UserAccount& account) const override;
};

}  // namespace vnt
