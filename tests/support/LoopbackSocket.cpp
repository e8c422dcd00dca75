// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vnt::test {
namespace {

[[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(what);
}

}  // namespace

// One address structure serves twice: first as the local end, with port 0 so that the system picks
// a free one, then as the server's.
LoopbackSocket::LoopbackSocket(const char* from, int port)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &address.sin_addr);
    // Binding before connecting fixes the source address by which the server tells peers apart.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Fail("bind");
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Fail("connect");
    }
}

LoopbackSocket::~LoopbackSocket() {
    ::close(fd_);
}

void LoopbackSocket::Send(std::string_view line) {
    const std::string bytes = std::string(line) + "\r\n";
    // A partial write counts as a failure, so the server gets the whole line or the test stops.
    if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        Fail("write");
    }
}

std::string LoopbackSocket::ReadLine() {
    std::string line;
    char c = 0;
    // Reading one byte at a time leaves the following line in the socket for the next call.
    while (line.find("\r\n") == std::string::npos) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 10000) != 1) Fail("no answer in time");
        // When the connection ends in mid-line, the part already read is dropped.
        if (::read(fd_, &c, 1) != 1) return "";
        line += c;
    }
    return line.substr(0, line.size() - 2);
}

}  // namespace vnt::test
