// SPDX-License-Identifier: GPL-3.0-or-later
#include "adminsocket/FdIo.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vnt {

// Gives each descriptor one owner and keeps waits and writes going across signals. A move empties
// the source before the target's old descriptor is closed.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
}

int UniqueFd::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

// fd must not be the descriptor already held, which would be closed and then kept.
void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool WaitReadable(int fd, std::chrono::milliseconds timeout) {
    // Fixed once, so a poll restarted after a signal waits only for the rest: 300 ms of 500 when
    // interrupted after 200.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{fd, POLLIN, 0};
        // A negative time-out would make poll wait forever, hence the floor of 0.
        int ready = ::poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return true;  // let the following read report the error
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace vnt
