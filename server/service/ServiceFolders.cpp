// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/ServiceFolders.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "server/service/ServiceUser.h"

namespace vnt {
namespace {

constexpr mode_t kFolderMode = 0750;

void Create(const ServiceFolder& folder, const UserAccount& user) {
    std::error_code ignored;
    // Parents made here keep the creating process's ownership and default mode; only the last
    // folder is handed to the service user. A failure is not reported at this point, because the
    // mkdir below then fails too and its errno goes into the message.
    std::filesystem::create_directories(folder.path.parent_path(), ignored);
    const char* path = folder.path.c_str();
    if (::mkdir(path, kFolderMode) != 0 && errno != EEXIST)
        throw StartRefused("cannot create " + folder.role + " " + folder.path.string() + ": " +
                           std::strerror(errno));
    // chmod too: the umask may have taken bits away.
    if (::chown(path, user.uid, folder.group.value_or(user.primaryGroup)) != 0 ||
        ::chmod(path, kFolderMode) != 0)
        throw StartRefused("cannot give " + folder.role + " " + folder.path.string() + " to " +
                           user.name + ": " + std::strerror(errno));
}

void Check(const ServiceFolder& folder, const struct stat& status, const UserAccount& user,
           const std::vector<gid_t>& groups, const UserDirectory& users) {
    // Folders that need not be writable pass without a look at their permissions.
    if (!folder.mustBeWritable || MayWriteTo(status, user.uid, groups)) return;
    const std::string path = folder.path.string();
    throw StartRefused("the service user " + user.name + " may not write to " + folder.role + " " +
                       path + " (owner " + DescribeUser(users, status.st_uid) +
                       "): give it to that user (chown -R " + user.name + ": " + path +
                       "), choose another folder, or serve as root with --user root");
}

}  // namespace

void PrepareServiceFolders(const std::vector<ServiceFolder>& folders, const UserAccount& user,
                           const std::vector<gid_t>& groups, const UserDirectory& users) {
    // Folders are handled in the order given, and the first refusal throws, so folders created
    // before it stay in place.
    for (const ServiceFolder& folder : folders) {
        struct stat status {};
        if (::stat(folder.path.c_str(), &status) == 0)
            Check(folder, status, user, groups, users);
        else
            Create(folder, user);
    }
}

// Exactly one permission class applies, as in the kernel's own check: an owner is judged by the
// owner bits even if the group bits would allow more. With mode 0750 the owner gets 7, which
// contains 3, and may write; a group member gets 5, which has only the 1, and may not.
bool MayWriteTo(const struct stat& folder, uid_t uid, const std::vector<gid_t>& groups) {
    // Write (2) alone is not enough: adding or removing entries in a folder also needs the search
    // bit (1).
    constexpr mode_t kWriteAndEnter = 03;
    mode_t bits = folder.st_mode;
    if (folder.st_uid == uid)
        bits >>= 6;
    else if (std::find(groups.begin(), groups.end(), folder.st_gid) != groups.end())
        bits >>= 3;
    return S_ISDIR(folder.st_mode) && (bits & kWriteAndEnter) == kWriteAndEnter;
}

}  // namespace vnt
