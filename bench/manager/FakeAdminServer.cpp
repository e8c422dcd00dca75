// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/manager/FakeAdminServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "common/PipeFrame.h"

namespace vnt::bench {

// Plays one scripted admin session over a Unix-domain socket. Serve starts a thread in which Run
// accepts a connection, sends the handshake and lets the script send frames, while a second thread
// discards the input. Run then holds the connection open until the destructor sets stopping_.
FakeAdminServer::FakeAdminServer(std::filesystem::path path) : path_(std::move(path)) {
    std::filesystem::remove(path_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.native().size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long");
    std::strcpy(address.sun_path, path_.c_str());
    listener_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
        ::listen(listener_, 1))
        throw std::runtime_error("cannot listen at " + path_.string());
}

FakeAdminServer::~FakeAdminServer() {
    // Set before the shutdown, which wakes an accept4 still waiting for a manager.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    // Joined first, because Run assigns drainer_ and joins it itself once a connection was
    // accepted.
    if (thread_.joinable()) thread_.join();
    if (drainer_.joinable()) drainer_.join();
    ::close(listener_);
    std::filesystem::remove(path_);
}

// Call it once per server: assigning to a thread that is still joinable ends the program.
void FakeAdminServer::Serve(Script script) {
    thread_ = std::thread([this, script = std::move(script)] { Run(script); });
}

void FakeAdminServer::Run(const Script& script) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    // Unread input would fill the socket's buffer and hold up the manager's writes.
    drainer_ = std::thread([this, connection] { Drain(connection); });
    const std::string handshake = "VNTPIPE 1 OK";
    ::send(connection, handshake.data(), handshake.size(), MSG_NOSIGNAL);
    script([&](const std::string& message) {
        const std::string frame = EncodePipeFrame(message);
        ::send(connection, frame.data(), frame.size(), MSG_NOSIGNAL);
    });
    while (!stopping_) ::usleep(10000);
    ::shutdown(connection, SHUT_RDWR);
    // The descriptor is closed only after the reader has left recv, so it cannot read from a
    // reused number.
    drainer_.join();
    ::close(connection);
}

void FakeAdminServer::Drain(int connection) {
    char buffer[2048];
    while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
    }
}

}  // namespace vnt::bench
