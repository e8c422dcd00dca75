// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A system user (with a group of the same name) that lives as long as the object, for tests
// run as root that need a process of another user: a server's service user, an administrator
// in the admin group. Created and removed with useradd and userdel.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vnt::test {

class ThrowawayUser {
  public:
    // `role` becomes part of the name, which is unique to this process. Throws when the user
    // cannot be made.
    explicit ThrowawayUser(const std::string& role);
    ~ThrowawayUser();
    ThrowawayUser(const ThrowawayUser&) = delete;
    ThrowawayUser& operator=(const ThrowawayUser&) = delete;

    const std::string& Name() const { return name_; }
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }
    // The command line that runs `command` as this user, with its groups (setpriv).
    std::vector<std::string> RunAs(std::vector<std::string> command) const;

  private:
    std::string name_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

// The real user id of a running process, from /proc; -1 when it cannot be read.
long UidOfProcess(pid_t pid);

}  // namespace vnt::test
