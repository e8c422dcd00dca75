// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A named pipe in place of a file the server reads, so a test can hold the server at that read
// without timing: the server's open waits until the test opens the gate, and then reads the
// content the test gives.
#include <chrono>
#include <filesystem>
#include <string_view>

namespace vnt::test {

class FifoGate {
  public:
    // Replaces `file` by the pipe.
    explicit FifoGate(std::filesystem::path file);
    // Releases a reader that still waits with an empty file, so a failing test cannot hang.
    ~FifoGate();
    FifoGate(const FifoGate&) = delete;
    FifoGate& operator=(const FifoGate&) = delete;

    // Waits up to `timeout` for the reader, then gives it `content` and the end of the file.
    // False when no reader came.
    bool Open(std::string_view content,
              std::chrono::milliseconds timeout = std::chrono::seconds(10));

  private:
    std::filesystem::path file_;
    bool opened_ = false;
};

}  // namespace vnt::test
