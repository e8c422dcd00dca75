// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The folders a server started as root prepares before it switches to the service user: each
// missing one is created (mode 0750) and given to that user, with the group that should reach
// it; an existing one that user must write to but may not stops the start, with what to do.
// Existing folders are never given away: --data-dir could name any folder of the system.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adminsocket/UserDirectory.h"

namespace vnt {

struct ServiceFolder {
    std::string role;  // "the data folder", for messages
    std::filesystem::path path;
    std::optional<gid_t> group;  // else the user's primary group
    bool mustBeWritable = true;
};

// Throws StartRefused.
void PrepareServiceFolders(const std::vector<ServiceFolder>& folders, const UserAccount& user,
                           const std::vector<gid_t>& groups, const UserDirectory& users);

// Whether a user with these groups may create and remove files in a folder of that status.
bool MayWriteTo(const struct stat& folder, uid_t uid, const std::vector<gid_t>& groups);

}  // namespace vnt
