// SPDX-License-Identifier: GPL-3.0-or-later
#include "adminsocket/UserDirectory.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>

namespace vnt {
namespace {

// Answers user and group questions through the C library's reentrant look-ups, which place an
// entry's strings in a buffer the caller supplies. GroupId, Account and AccountNamed each own an
// entry and a buffer, let LookUp fill them, and copy out what they need before both go away. A
// database error and a missing entry look the same to callers: no value.
constexpr size_t kInitialBuffer = 1024;
constexpr size_t kMaxBuffer = 1 << 20;

// Runs one of the reentrant database look-ups (getpwuid_r, getgrnam_r, ...) with a buffer that
// grows until the entry fits; the entry found, or nullptr.
template <typename Entry, typename Lookup>
const Entry* LookUp(Entry& entry, std::vector<char>& buffer, Lookup lookup) {
    buffer.resize(kInitialBuffer);
    for (;;) {
        Entry* found = nullptr;
        int error = lookup(&entry, buffer.data(), buffer.size(), &found);
        // From 1024 bytes, ten doublings reach the limit of 1048576; ERANGE at that size ends the
        // search with nullptr.
        if (error == ERANGE && buffer.size() < kMaxBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A missing entry is no error to these functions: they return 0 and leave found null.
        return error == 0 ? found : nullptr;
    }
}

std::optional<UserAccount> AccountOf(const passwd* found) {
    if (!found) return std::nullopt;
    // The order must follow UserAccount's members; both ids are plain integers, so a swap would
    // still compile.
    return UserAccount{found->pw_name, found->pw_gid, found->pw_uid};
}

}  // namespace

std::optional<gid_t> SystemUserDirectory::GroupId(const std::string& name) const {
    struct group entry {};
    std::vector<char> buffer;
    // The key is bound first and LookUp supplies the remaining four arguments.
    const struct group* found = LookUp(
        entry, buffer, [&](auto... arguments) { return ::getgrnam_r(name.c_str(), arguments...); });
    if (!found) return std::nullopt;
    return found->gr_gid;
}

std::optional<UserAccount> SystemUserDirectory::Account(uid_t uid) const {
    passwd entry{};
    std::vector<char> buffer;
    return AccountOf(
        LookUp(entry, buffer, [&](auto... arguments) { return ::getpwuid_r(uid, arguments...); }));
}

std::optional<UserAccount> SystemUserDirectory::AccountNamed(const std::string& name) const {
    passwd entry{};
    std::vector<char> buffer;
    return AccountOf(LookUp(entry, buffer, [&](auto... arguments) {
        return ::getpwnam_r(name.c_str(), arguments...);
    }));
}

std::vector<gid_t> SystemUserDirectory::GroupsOf(const UserAccount& account) const {
    std::vector<gid_t> groups(32);
    for (;;) {
        int count = static_cast<int>(groups.size());
        // When the list is too small, the call returns -1 and sets count to the number needed.
        if (::getgrouplist(account.name.c_str(), account.primaryGroup, groups.data(), &count) >=
            0) {
            groups.resize(static_cast<size_t>(count));
            return groups;
        }
        // Doubling guarantees progress if count names no larger size; otherwise 32 slots and a
        // count of 50 go straight to 50.
        if (static_cast<size_t>(count) <= groups.size())
            groups.resize(groups.size() * 2);
        else
            groups.resize(static_cast<size_t>(count));
        // Past this limit the result is an empty list, not a partial one.
        if (groups.size() > 65536) return {};
    }
}

std::string DescribeUser(const UserDirectory& users, uid_t uid) {
    const std::string number = "uid " + std::to_string(uid);
    std::optional<UserAccount> account = users.Account(uid);
    return account ? account->name + " (" + number + ")" : number;
}

}  // namespace vnt
