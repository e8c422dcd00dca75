#include "tools/vntclient/LocalFileReplacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vnt::client {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), path.string());
}

// The hidden download file beside the target. Built by appending: GCC 12 misreads
// "." + name as overlapping copies.
std::filesystem::path DownloadFileBeside(const std::filesystem::path& target) {
    std::string name = ".";
    name += target.filename().string();
    name += ".download-";
    name += std::to_string(::getpid());
    return target.parent_path() / name;
}

}  // namespace

LocalFileReplacement::LocalFileReplacement(std::filesystem::path target)
    : target_(std::move(target)), temp_(DownloadFileBeside(target_)) {}

void LocalFileReplacement::EnsureOpen() {
    if (fd_ >= 0) return;
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) Fail(temp_);
    opened_ = true;
}

LocalFileReplacement::~LocalFileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && opened_) ::unlink(temp_.c_str());
}

void LocalFileReplacement::Write(std::string_view bytes) {
    EnsureOpen();
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) Fail(temp_);
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

void LocalFileReplacement::Commit() {
    EnsureOpen();
    if (::fsync(fd_) != 0) Fail(temp_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(temp_);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail(target_);
    committed_ = true;
}

}  // namespace vnt::client
