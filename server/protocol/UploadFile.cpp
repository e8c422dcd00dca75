#include "UploadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace vnt {

namespace {

std::filesystem::path TempNameBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    return target.parent_path() /
           ("." + target.filename().string() + ".upload-" + std::to_string(::getpid()) + "-" +
            std::to_string(counter.fetch_add(1)));
}

// The same rule as the phrase file's read-only state: no write permission bit at all, or no
// write access for this process.
bool TargetIsReadOnly(const std::filesystem::path& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return false;
    return (info.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0;
}

void SyncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // durability of the rename; the content itself is already on disk
    ::close(fd);
}

}  // namespace

UploadFile::UploadFile(std::filesystem::path target) : target_(std::move(target)) {
    tempPath_ = TempNameBeside(target_);
    fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        Fail(errno);
        return;
    }
    // The replaced file keeps its permissions and, where allowed, its owner.
    struct stat info {};
    if (::stat(target_.c_str(), &info) == 0) {
        ::fchmod(fd_, info.st_mode & 07777);
        // Not permitted for an ordinary user; the file then belongs to the service's user.
        [[maybe_unused]] const int ownerKept = ::fchown(fd_, info.st_uid, info.st_gid);
    }
}

UploadFile::~UploadFile() {
    CloseTemp();
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void UploadFile::Write(std::string_view bytes) {
    while (!failure_ && !bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            Fail(errno);
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

std::optional<std::string> UploadFile::Commit() {
    if (!failure_ && ::fsync(fd_) != 0) Fail(errno);
    if (!failure_) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) Fail(errno);
    }
    if (!failure_ && TargetIsReadOnly(target_)) Fail(EACCES);
    if (!failure_ && ::rename(tempPath_.c_str(), target_.c_str()) != 0) Fail(errno);
    if (failure_) return failure_;
    committed_ = true;
    SyncFolder(target_.parent_path());
    return std::nullopt;
}

void UploadFile::Fail(int error) {
    if (!failure_) failure_ = std::generic_category().message(error);
    CloseTemp();
}

void UploadFile::CloseTemp() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace vnt
