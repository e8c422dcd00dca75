// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vnt {

// Takes the folder's lock without waiting and ends in one of three states: a descriptor that holds
// the lock, a stored reason with no descriptor, or an exception when another process has it.
DataFolderLock::DataFolderLock(const std::filesystem::path& dataFolder) {
    const std::filesystem::path file = dataFolder / "vntserver.lock";
    // Read access is all flock needs; O_NOFOLLOW keeps a planted link from choosing the file.
    fd_.Reset(::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0640));
    if (!fd_.Valid()) {
        failure_ = "cannot open " + file.string() + ": " + std::strerror(errno);
        return;
    }
    int result;
    do {
        result = ::flock(fd_.Get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    // fd_ stays open from here on; closing it would give the lock up.
    if (result == 0) return;
    if (errno == EWOULDBLOCK)
        throw std::runtime_error("another vntserver runs on the data folder " +
                                 dataFolder.string() + " (it holds " + file.string() +
                                 "); this one does not start");
    failure_ = "cannot lock " + file.string() + ": " + std::strerror(errno);
    // Comes after the message is built, since closing the descriptor may change errno.
    fd_.Reset();
}

}  // namespace vnt
