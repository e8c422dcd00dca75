// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/adminpipe/AdminSocketFile.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace vnt {
namespace {

// Neither mode gives other users any access. The group may enter the folder, and has the write
// permission on the socket that connecting needs.
constexpr mode_t kFolderMode = 0750;
constexpr mode_t kSocketMode = 0660;

[[noreturn]] void Fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Best effort: without the right to change the group, the folder and socket stay usable by
// the server's own user (and root).
void GiveToGroup(const std::filesystem::path& path, std::optional<gid_t> group) {
    if (!group) return;
    // An owner id of -1 tells chown to leave the owner as it is.
    int ignored = ::chown(path.c_str(), static_cast<uid_t>(-1), *group);
    (void)ignored;
}

void CreateFolder(const std::filesystem::path& folder, std::optional<gid_t> group) {
    std::error_code error;
    // A folder that already exists keeps its mode and group.
    if (std::filesystem::exists(folder, error)) return;
    // An error here is not reported, because the mkdir below then fails and reports it. For
    // /run/a/b this line makes /run/a with default permissions, and only b gets kFolderMode.
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST)
        Fail(errno, "cannot create " + folder.string());
    ::chmod(folder.c_str(), kFolderMode);  // the umask may have taken bits away
    GiveToGroup(folder, group);
}

// True when a server accepts connections at the socket.
bool SomeoneListens(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
    // The type must match the listener's, since connecting to a Unix-domain socket of another type
    // fails.
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A socket file left behind without a listening process refuses the connection.
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

void RemoveStaleSocket(const std::filesystem::path& socket) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link at this path is refused below as not being
    // a socket. When nothing is there, nothing needs removing.
    if (::lstat(socket.c_str(), &info) != 0) return;
    if (!S_ISSOCK(info.st_mode)) Fail(EEXIST, socket.string() + " exists and is not a socket");
    // Has to come before the unlink, which would otherwise take the file from a running server and
    // leave it unreachable at this path.
    if (SomeoneListens(socket)) Fail(EADDRINUSE, "another server listens at " + socket.string());
    // ENOENT means the file vanished in the meantime, which is the wanted result.
    if (::unlink(socket.c_str()) != 0 && errno != ENOENT)
        Fail(errno, "cannot remove the old socket " + socket.string());
}

}  // namespace

void PrepareAdminSocketPath(const std::filesystem::path& socket, std::optional<gid_t> adminGroup) {
    // A path of exactly the array's size is refused too, as the terminating zero needs a byte:
    // with the 108 bytes of Linux, 107 characters are the longest accepted.
    if (socket.native().size() >= sizeof(sockaddr_un::sun_path))
        Fail(ENAMETOOLONG, "socket path too long: " + socket.string());
    if (socket.has_parent_path()) CreateFolder(socket.parent_path(), adminGroup);
    RemoveStaleSocket(socket);
}

void SetAdminSocketAccess(const std::filesystem::path& socket, std::optional<gid_t> adminGroup) {
    // Unlike the change of group, a failure here throws, and Listen then removes the socket.
    if (::chmod(socket.c_str(), kSocketMode) != 0)
        Fail(errno, "cannot set the mode of " + socket.string());
    GiveToGroup(socket, adminGroup);
}

}  // namespace vnt
