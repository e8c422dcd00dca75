// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers over POSIX file descriptors used by the admin channels: an owning handle,
// waiting for input with a time-out, and writing everything.
#include <chrono>
#include <string_view>

namespace vnt {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release();
    void Reset(int fd = -1);

  private:
    int fd_ = -1;
};

// True when fd has input (or end of file, or an error) within the time-out.
bool WaitReadable(int fd, std::chrono::milliseconds timeout);
// Writes all bytes (retrying after EINTR and short writes); false on any other failure.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace vnt
