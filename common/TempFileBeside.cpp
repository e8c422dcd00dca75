// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/TempFileBeside.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <system_error>

namespace vnt {
namespace {

namespace fs = std::filesystem;

// Writes a file's new content under a temporary name in the target's folder, renames it over the
// target, and clears away such files when their writer has gone. The constructor creates and locks
// the file, the caller writes and sets permissions through the open descriptor, and PutInPlace or
// its separate steps finish the job; without a rename the destructor deletes the file. NameFor and
// TargetNameOf are a pair: a change to the name's layout in one must be made in the other, or the
// cleanup no longer recognises the files. Failures are thrown with errno, which must still be that
// of the failed call.
[[noreturn]] void ThrowErrno(const std::string& what, const fs::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

fs::path NameFor(const fs::path& target, std::string_view kind) {
    static std::atomic<unsigned> counter{0};
    std::string name = ".";
    // For target "a.json", kind "tmp", process 42 and counter 0 the name is ".a.json.tmp-42-0".
    // The counter keeps names apart within one process, the process id between running processes.
    name.append(target.filename().string()).append(".").append(kind).append("-");
    name.append(std::to_string(::getpid())).append("-");
    name.append(std::to_string(counter.fetch_add(1)));
    return target.parent_path() / name;
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The target name inside a temporary file's name of the kind; empty when it is none.
std::string_view TargetNameOf(std::string_view name, std::string_view kind) {
    if (!name.starts_with('.')) return {};
    // Parsed from the right, because the target name may itself contain dashes and dots.
    const size_t numbersDash = name.rfind('-');
    if (numbersDash == std::string_view::npos || !AllDigits(name.substr(numbersDash + 1)))
        return {};
    // The name starts with a dot, so numbersDash is at least 1 and the subtraction cannot wrap.
    const size_t pidDash = name.rfind('-', numbersDash - 1);
    if (pidDash == std::string_view::npos ||
        !AllDigits(name.substr(pidDash + 1, numbersDash - pidDash - 1))) {
        return {};
    }
    const std::string_view head = name.substr(0, pidDash);  // ".<target>.<kind>"
    // The 3 stands for the leading dot, at least one character of target name and the dot before
    // the kind. With ".a.tmp" and kind "tmp" the size is 6, just enough, and the result is "a".
    if (!head.ends_with(kind) || head.size() < kind.size() + 3) return {};
    if (head[head.size() - kind.size() - 1] != '.') return {};
    return head.substr(1, head.size() - kind.size() - 2);
}

// True when the file was free to lock: its writer has gone.
bool RemoveIfUnlocked(const fs::path& file) {
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting should the
    // name belong to a FIFO.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // The kernel drops a flock when the last descriptor of its open file is closed, also when the
    // process is killed, so a lock won here means no writer is left. The unlink comes before the
    // close, while the lock is still held.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool removed = free && ::unlink(file.c_str()) == 0;
    ::close(fd);
    return removed;
}

}  // namespace

TempFileBeside::TempFileBeside(const fs::path& target, std::string_view kind, mode_t mode) {
    // A name left by an earlier process with the same id is taken as busy: try the next.
    for (int attempt = 0; fd_ < 0; ++attempt) {
        path_ = NameFor(target, kind);
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // Only a name already in use leads to another try, and each try draws a new counter value;
        // after 101 names the error is thrown.
        if (fd_ < 0 && (errno != EEXIST || attempt >= 100)) ThrowErrno("cannot create", path_);
    }
    if (::flock(fd_, LOCK_EX) != 0) {
        // A constructor that throws gets no destructor call, so the file is closed and deleted
        // here. Both calls may change errno, which ThrowErrno reads.
        const int error = errno;
        ::close(fd_);
        ::unlink(path_.c_str());
        errno = error;
        ThrowErrno("cannot lock", path_);
    }
}

TempFileBeside::~TempFileBeside() {
    // After the rename the temporary name no longer belongs to this object. Closing the descriptor
    // also releases the lock.
    if (!placed_) ::unlink(path_.c_str());
    ::close(fd_);
}

void TempFileBeside::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) ThrowErrno("cannot write", path_);
        // A write may take fewer bytes than offered; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

void TempFileBeside::SetMode(mode_t mode) {
    if (::fchmod(fd_, mode) != 0) ThrowErrno("cannot set the permissions of", path_);
}

// Only a regular file has permissions to keep: a link (say to /dev/null, which every user may
// write) is replaced, not followed.
void TempFileBeside::KeepModeOf(const fs::path& replaced) {
    struct stat info {};
    // When nothing exists at that path, the mode given at creation stays.
    if (::lstat(replaced.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        SetMode(info.st_mode & 07777);
}

void TempFileBeside::KeepModeAndOwnerOf(const fs::path& replaced) {
    struct stat info {};
    // Unlike KeepModeOf, this follows a symbolic link and takes the values of the file it leads
    // to.
    if (::stat(replaced.c_str(), &info) != 0) return;
    ::fchmod(fd_, info.st_mode & 07777);
    [[maybe_unused]] const int ownerKept = ::fchown(fd_, info.st_uid, info.st_gid);
}

void TempFileBeside::PutInPlace(const fs::path& target, FileSync sync) {
    // The content must reach the disk before the new name does; otherwise a crash could leave the
    // target name on a file whose bytes were never stored.
    if (sync == FileSync::ToDisk) Flush();
    Rename(target);
    if (sync == FileSync::ToDisk) SyncFolderOf(target);
}

void TempFileBeside::Flush() const {
    if (::fsync(fd_) != 0) ThrowErrno("cannot flush", path_);
}

void TempFileBeside::Rename(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) ThrowErrno("cannot replace", target);
    placed_ = true;
}

// Makes the rename itself durable; a failure here leaves a complete file either way.
void TempFileBeside::SyncFolderOf(const fs::path& target) {
    const fs::path folder = target.parent_path();
    // A target given as a bare file name has an empty parent path, which stands for the current
    // folder.
    const int folderFd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return;
    ::fsync(folderFd);
    ::close(folderFd);
}

std::vector<fs::path> RemoveStaleTempFiles(
    const fs::path& folder, std::string_view kind,
    const std::function<bool(std::string_view targetName)>& isTarget) {
    std::vector<fs::path> removed;
    std::error_code error;
    // With the error_code forms a folder that cannot be read ends the loop instead of throwing;
    // the paths removed so far are still returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Kept in a local string because the view from TargetNameOf points into it.
        const std::string name = it->path().filename().string();
        const std::string_view target = TargetNameOf(name, kind);
        if (target.empty() || !isTarget(target)) continue;
        std::error_code notAFile;
        if (!it->is_regular_file(notAFile)) continue;
        if (RemoveIfUnlocked(it->path())) removed.push_back(it->path());
    }
    return removed;
}

}  // namespace vnt
