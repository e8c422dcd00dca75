#include "common/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>

namespace vnt {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowErrno(const std::string& what, const fs::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// A hidden name beside the target that no other writer, in this or another process, uses.
fs::path TempNameFor(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = std::random_device{}();
    const std::string suffix = std::to_string(getpid()) + "-" + std::to_string(salt) + "-" +
                               std::to_string(counter.fetch_add(1));
    std::string name = ".";  // appended piecewise: GCC 12 misreads `"." + string` (-Wrestrict)
    name.append(target.filename().string()).append(".tmp-").append(suffix);
    return target.parent_path() / name;
}

// The temporary file until it is renamed over the target; removed if that never happens.
class TempFile {
  public:
    explicit TempFile(const fs::path& target) {
        for (int attempt = 0; fd_ < 0; ++attempt) {
            path_ = TempNameFor(target);
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && (errno != EEXIST || attempt >= 100)) {
                ThrowErrno("cannot create a temporary file for", target);
            }
        }
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // A replaced file keeps its permissions. Only a regular file has permissions to keep: a link
    // (say to /dev/null, which every user may write) is replaced, not followed.
    void CopyModeOf(const fs::path& target) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::fchmod(fd_, st.st_mode & 07777) != 0) {
            ThrowErrno("cannot set the permissions of", path_);
        }
    }

    void SetMode(mode_t mode) {
        if (::fchmod(fd_, mode) != 0) ThrowErrno("cannot set the permissions of", path_);
    }

    void WriteAll(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) ThrowErrno("cannot write", path_);
            bytes.remove_prefix(static_cast<size_t>(written));
        }
    }

    void Close(FileSync sync) {
        if (sync == FileSync::ToDisk && ::fsync(fd_) != 0) ThrowErrno("cannot flush", path_);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) ThrowErrno("cannot close", path_);
    }

    void RenameTo(const fs::path& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) ThrowErrno("cannot replace", target);
        committed_ = true;
    }

  private:
    fs::path path_;
    int fd_ = -1;
    bool committed_ = false;
};

// Makes the rename itself durable; a failure here leaves a complete file either way.
void SyncFolderOf(const fs::path& target) {
    const fs::path folder = target.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void WriteFileAtomically(const fs::path& target, std::string_view bytes, FileSync sync,
                         std::optional<mode_t> mode) {
    const fs::path absolute = fs::absolute(target);
    TempFile temp(absolute);
    if (mode) {
        temp.SetMode(*mode);
    } else {
        temp.CopyModeOf(absolute);
    }
    temp.WriteAll(bytes);
    temp.Close(sync);
    temp.RenameTo(absolute);
    if (sync == FileSync::ToDisk) SyncFolderOf(absolute);
}

std::string ReadWholeFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowErrno("cannot open", path);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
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
