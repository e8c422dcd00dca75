// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/FileForSending.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "server/service/FileFreshness.h"

namespace vnt {

// Opens the file and takes type, length and version from one fstat on the descriptor, so they all
// describe the same file even if the path is replaced meanwhile. Each failure after the open
// closes the descriptor before throwing, because no object owns it yet.
FileForSending FileForSending::Open(const std::filesystem::path& file) {
    // O_NONBLOCK keeps a FIFO at the path from blocking the open; it changes nothing for a
    // regular file.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) throw std::system_error(errno, std::generic_category());
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        throw std::system_error(error, std::generic_category());
    }
    // Checked before the narrowing cast below: 2147483647 bytes still fit, one more is refused.
    if (info.st_size > std::numeric_limits<int32_t>::max()) {
        ::close(fd);
        throw std::length_error("The phrase file is too large to be sent (2 GB or more).");
    }
    return FileForSending(fd, static_cast<int32_t>(info.st_size), VersionOf(info));
}

FileForSending::~FileForSending() {
    if (fd_ >= 0) ::close(fd_);
}

FileForSending::FileForSending(FileForSending&& other) noexcept
    : fd_(other.fd_), length_(other.length_), version_(other.version_) {
    // The moved-from object gives up the descriptor, so its destructor does not close it a second
    // time.
    other.fd_ = -1;
}

}  // namespace vnt
