// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/ReadOnlyRule.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vnt {

bool FolderIsReadOnly(const std::filesystem::path& folder) {
    // A folder that does not exist is not read-only; a refusal for another reason, such as EROFS,
    // is.
    return ::access(folder.c_str(), W_OK) != 0 && errno != ENOENT;
}

std::optional<bool> FileIsReadOnly(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    // Mode 0444 leaves nothing under the mask and ends here; 0644 leaves 0200 and goes on.
    if ((info.st_mode & 0222) == 0) return true;
    static const bool superUser = ::geteuid() == 0;
    if (!superUser && ::access(file.c_str(), W_OK) != 0) return true;
    return FolderIsReadOnly(file.parent_path());
}

}  // namespace vnt
