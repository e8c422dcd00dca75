// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/TempFileBeside.h"

namespace vnt {
namespace {

// Keeps a log file on disk, either replaced as a whole or extended in place. Replace records the
// identity (device, inode, size, modification time) of the file it puts in place, and Append goes
// ahead only while the file at the path still has that identity. A mismatch or a failed write
// clears it, and from then on Append refuses until a Replace succeeds.
constexpr mode_t kLogMode = 0640;

// write(2) may take fewer bytes than offered, so the rest is offered again until nothing is left.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        // Zero bytes written counts as failure too, else the loop could spin without progress.
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

LogFile::Identity LogFile::Identity::Of(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

bool LogFile::Identity::operator==(const Identity& other) const {
    return device == other.device && inode == other.inode && bytes == other.bytes &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

bool LogFile::Replace(std::string_view content, uint64_t chars) {
    // Cleared first, so that after any early exit Append refuses.
    written_.reset();
    try {
        const std::filesystem::path path = path_();
        TempFileBeside temp(path, kLogTempKind, kLogMode);
        temp.SetMode(kLogMode);
        temp.Write(content);
        struct stat info {};
        // Taken after the last write, when size and modification time are final; the rename
        // changes none of the compared values.
        if (::fstat(temp.Fd(), &info) != 0) return false;
        // Losing the newest lines in a power cut costs little; an fsync for each would not.
        temp.PutInPlace(path, FileSync::Lazy);
        written_ = Identity::Of(info);
        chars_ = chars;
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool LogFile::Append(std::string_view lines, uint64_t chars) {
    if (!written_) return false;
    // Without O_CREAT a missing file fails here, and O_NOFOLLOW refuses a symbolic link in its
    // place.
    const int fd = ::open(path_().c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool appended = ::fstat(fd, &info) == 0 && Identity::Of(info) == *written_;
    if (appended) {
        appended = WriteAll(fd, lines);
        // Half a line stays behind only if the undo fails too; the next replacement mends it.
        if (!appended) (void)::ftruncate(fd, written_->bytes);
    }
    // The append changed size and time; without this second look the next call would take its own
    // write for someone else's.
    appended = appended && ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!appended) {
        written_.reset();
        return false;
    }
    written_ = Identity::Of(info);
    chars_ += chars;
    return true;
}

void LogFile::Remove() {
    written_.reset();
    chars_ = 0;
    std::error_code ignored;
    std::filesystem::remove(path_(), ignored);
}

std::vector<std::filesystem::path> LogFile::RemoveLeftovers() const {
    const std::filesystem::path path = path_();
    const std::string name = path.filename().string();
    return RemoveStaleTempFiles(path.parent_path(), kLogTempKind,
                                [&name](std::string_view target) { return target == name; });
}

}  // namespace vnt
