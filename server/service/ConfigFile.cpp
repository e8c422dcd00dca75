// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/ConfigFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "common/TextFile.h"

namespace vnt {
namespace {

std::system_error OsError(const char* what, const std::filesystem::path& path) {
    return std::system_error(errno, std::generic_category(),
                             std::string(what) + " " + path.string());
}

// Closes the descriptor on every way out.
class OpenFile {
  public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Fd() const { return fd_; }

  private:
    int fd_;
};

// Reads at most limit + 1 bytes, so a file that grows while it is read is still caught.
std::string ReadBounded(int fd, const std::filesystem::path& path) {
    std::string bytes;
    char buffer[65536];
    while (bytes.size() <= kConfigFileSizeLimit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw OsError("cannot read", path);
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
}

void CheckSize(size_t size, const std::filesystem::path& path) {
    if (size > kConfigFileSizeLimit) {
        throw std::runtime_error(path.string() + " is larger than " +
                                 std::to_string(kConfigFileSizeLimit / 1024) + " KiB");
    }
}

}  // namespace

IniFile ReadConfigFile(const std::filesystem::path& path) {
    // Not blocking: a FIFO in the file's place must not hold the start until someone writes.
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Fd() < 0) {
        // A data folder that does not exist, or a file in a folder's place, holds no settings.
        if (errno == ENOENT || errno == ENOTDIR) return IniFile{};
        throw OsError("cannot open", path);
    }
    struct stat status {};
    if (::fstat(file.Fd(), &status) != 0) throw OsError("cannot read", path);
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        throw OsError("cannot read", path);
    }
    if (!S_ISREG(status.st_mode)) throw std::runtime_error(path.string() + " is not a file");
    CheckSize(static_cast<size_t>(status.st_size), path);
    const std::string bytes = ReadBounded(file.Fd(), path);
    CheckSize(bytes.size(), path);
    if (DecodeText(bytes).utf8.find('\0') != std::string::npos) {
        throw std::runtime_error(path.string() + " is not a text file");
    }
    return IniFile::Parse(bytes);
}

}  // namespace vnt
