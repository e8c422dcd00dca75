/*
 * Looks up groups and accounts in the system's databases through calls that fill a buffer supplied
 * by the caller. Each lookup starts with a small buffer and retries with a larger one until the
 * answer fits or a cap is reached. An unknown entry and a failed lookup both give an empty result.
 * GroupsOf needs the name and primary group that Account delivers.
 */
#include "server/adminpipe/UserDirectory.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>

namespace vnt {
namespace {

constexpr size_t kInitialBuffer = 1024;
constexpr size_t kMaxBuffer = 1 << 20;

}  // namespace

std::optional<gid_t> SystemUserDirectory::GroupId(const std::string& name) const {
    std::vector<char> buffer(kInitialBuffer);
    for (;;) {
        struct group entry {};
        struct group* found = nullptr;
        int error = ::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
        // Doubling takes the buffer from 1024 bytes to 1 MiB in ten steps; ERANGE at that size
        // counts as a failure.
        if (error == ERANGE && buffer.size() < kMaxBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found) return std::nullopt;
        return found->gr_gid;
    }
}

std::optional<UserAccount> SystemUserDirectory::Account(uid_t uid) const {
    std::vector<char> buffer(kInitialBuffer);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < kMaxBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found) return std::nullopt;
        // pw_name points into the local buffer, so the name must be copied into the account before
        // returning.
        return UserAccount{found->pw_name, found->pw_gid};
    }
}

std::vector<gid_t> SystemUserDirectory::GroupsOf(const UserAccount& account) const {
    std::vector<gid_t> groups(32);
    for (;;) {
        int count = static_cast<int>(groups.size());
        if (::getgrouplist(account.name.c_str(), account.primaryGroup, groups.data(), &count) >=
            0) {
            groups.resize(static_cast<size_t>(count));
            return groups;
        }
        // When the call reports no larger count than was offered, doubling still guarantees
        // progress; otherwise the reported count is used, such as 40 after 32.
        if (static_cast<size_t>(count) <= groups.size())
            groups.resize(groups.size() * 2);
        else
            groups.resize(static_cast<size_t>(count));
        if (groups.size() > 65536) return {};
    }
}

}  // namespace vnt
