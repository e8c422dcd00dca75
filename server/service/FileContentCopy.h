#pragma once
// Small pieces for writing one file from another: an owned descriptor, copying what is left to
// read of one open file into another, and handing a replacement the permissions and owner of
// the file it replaces.
#include <filesystem>

namespace vnt {

class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

// Reads until the end of source, retrying interrupted calls. Throws std::system_error naming
// `targetName` when writing fails, and a plain "cannot read" one when reading does.
void CopyFileContent(int source, int target, const std::filesystem::path& targetName);

// The replacement open at `fd` takes the permissions and, where allowed, the owner of
// `replaced`. Nothing when `replaced` does not exist; an owner that cannot be kept (an ordinary
// user's process) leaves the file to the service's user.
void KeepModeAndOwner(const std::filesystem::path& replaced, int fd);

}  // namespace vnt
