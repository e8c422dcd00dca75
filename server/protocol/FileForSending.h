// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The phrase file opened for one download. A missing file is created empty (and sent empty).
// Owns the descriptor; the content is read from it while it lives, so a file replaced by an
// upload in the meantime is still sent whole in its old version.
#include <cstdint>
#include <filesystem>

#include "server/registry/ClientEntry.h"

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
    // The version opened, from the same fstat(2) that gave the length.
    const PhraseFileVersion& Version() const { return version_; }

  private:
    FileForSending(int fd, int32_t length, PhraseFileVersion version)
        : fd_(fd), length_(length), version_(version) {}
    int fd_;
    int32_t length_;
    PhraseFileVersion version_;
};

}  // namespace vnt
