// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace vnt {

namespace {

namespace fs = std::filesystem;

// Writes a file by way of a temporary one and reads a file whole, reporting failed system calls as
// std::system_error. ThrowErrno reads errno, so nothing may change it between the failed call and
// this one.
[[noreturn]] void ThrowErrno(const std::string& what, const fs::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

}  // namespace

void WriteFileAtomically(const fs::path& target, std::string_view bytes, FileSync sync,
                         std::optional<mode_t> mode) {
    // Resolved once, so that the temporary file and the final step use the same path.
    const fs::path absolute = fs::absolute(target);
    TempFileBeside temp(absolute, kSettingsTempKind, 0666);
    if (mode) {
        temp.SetMode(*mode);
    } else {
        temp.KeepModeOf(absolute);
    }
    temp.Write(bytes);
    temp.PutInPlace(absolute, sync);
}

std::string ReadWholeFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowErrno("cannot open", path);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; it is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // close may overwrite errno, so the read's error is kept and restored for ThrowErrno.
            const int error = errno;
            ::close(fd);
            errno = error;
            ThrowErrno("cannot read", path);
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return bytes;
}

}  // namespace vnt
