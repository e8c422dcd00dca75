// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/FifoGate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace vnt::test {

namespace {

// A writing end once a reader has the pipe open; -1 when none came in time.
int WaitForReader(const std::filesystem::path& fifo, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Without a reader a non-blocking open for writing fails with ENXIO instead of waiting.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENXIO || std::chrono::steady_clock::now() >= deadline) return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void WriteAll(int fd, std::string_view bytes) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw std::system_error(errno, std::generic_category(), "FIFO write");
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

}  // namespace

FifoGate::FifoGate(std::filesystem::path file) : file_(std::move(file)) {
    std::filesystem::remove(file_);
    if (::mkfifo(file_.c_str(), 0644) != 0) {
        throw std::system_error(errno, std::generic_category(), "mkfifo " + file_.string());
    }
}

FifoGate::~FifoGate() {
    if (opened_) return;
    // Opening both ends never waits; a reader blocked in its open wakes and reads the end.
    const int fd = ::open(file_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
}

bool FifoGate::Open(std::string_view content, std::chrono::milliseconds timeout) {
    const int fd = WaitForReader(file_, timeout);
    if (fd < 0) return false;
    opened_ = true;
    try {
        WriteAll(fd, content);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return true;
}

}  // namespace vnt::test
