// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/FileContentCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vnt {

// Closes the owned descriptor, unless opening gave a negative one. CopyFileContent works on plain
// descriptors from their current offsets and closes neither, so their owners must outlive the
// call.
FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

void CopyFileContent(int source, int target, const std::filesystem::path& targetName) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::system_error(errno, std::generic_category(), "cannot read");
        if (got == 0) return;
        // write may take only part of the buffer: after 40000 of 65536 bytes, the next call sends
        // the remaining 25536. An interrupted call leaves done unchanged and is repeated.
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::write(target, buffer + done, got - done);
            if (written < 0 && errno != EINTR) {
                throw std::system_error(errno, std::generic_category(),
                                        "cannot write " + targetName.string());
            }
            if (written > 0) done += written;
        }
    }
}

}  // namespace vnt
