// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small pieces for writing one file from another: an owned descriptor and copying what is left
// to read of one open file into another.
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

}  // namespace vnt
