#pragma once
// The phrase file opened for one download. A missing file is created empty (and sent empty).
// Owns the descriptor; the content is read from it while it lives, so a file replaced by an
// upload in the meantime is still sent whole in its old version.
#include <cstdint>
#include <filesystem>

namespace vnt {

class FileForSending {
  public:
    // Throws std::system_error when the file cannot be opened or is not a regular file, and
    // std::length_error when it is 2 GiB or larger (the payload length cannot hold that).
    static FileForSending Open(const std::filesystem::path& file);
    ~FileForSending();
    FileForSending(FileForSending&& other) noexcept;
    FileForSending& operator=(FileForSending&&) = delete;
    FileForSending(const FileForSending&) = delete;
    FileForSending& operator=(const FileForSending&) = delete;

    int Descriptor() const { return fd_; }
    int32_t Length() const { return length_; }

  private:
    FileForSending(int fd, int32_t length) : fd_(fd), length_(length) {}
    int fd_;
    int32_t length_;
};

}  // namespace vnt
