#include "server/service/ReadOnlyRule.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vnt {

std::optional<bool> FileIsReadOnly(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    if ((info.st_mode & 0222) == 0) return true;
    static const bool superUser = ::geteuid() == 0;
    return !superUser && ::access(file.c_str(), W_OK) != 0;
}

}  // namespace vnt
