// SPDX-License-Identifier: GPL-3.0-or-later
#include "adminsocket/SocketChannel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "adminsocket/AdminError.h"
#include "adminsocket/SocketTrust.h"
#include "adminsocket/UserDirectory.h"

namespace vnt {
namespace {

// Opens a Unix-domain connection that keeps message boundaries and turns errno values into
// AdminError kinds. ConnectAdminSocket judges the folder before connecting and the listener
// afterwards, so nothing is sent to a peer that fails either check. Connect has to come first,
// since it stores the descriptor that Write and Read use and takes the first message as the
// handshake. Connect and Read wait for input before ReceiveMessage, which on this blocking socket
// could otherwise outlast the time-out.
std::string Reason(int error) {
    return std::strerror(error);
}

AdminError ConnectFailure(const std::filesystem::path& path, int error) {
    std::string where = "the admin socket " + path.string();
    switch (error) {
        case EACCES:
        case EPERM:
            return AdminError(AdminFailure::NotAllowed,
                              "not allowed to open " + where + ": " + Reason(error));
        // On a non-blocking Unix socket this means the listener's backlog is full.
        case EAGAIN:
            return AdminError(AdminFailure::Busy,
                              "the server accepts no more connections at " + path.string());
        // No file there, a leftover file nobody listens on, or a path that runs through something
        // that is not a folder.
        case ENOENT:
        case ECONNREFUSED:
        case ENOTDIR:
            return AdminError(AdminFailure::NoServer, "no server listens at " + path.string());
        default:
            return AdminError(AdminFailure::NoServer,
                              "cannot connect to " + where + ": " + Reason(error));
    }
}

}  // namespace

UniqueFd ConnectAdminSocket(const std::filesystem::path& path, bool nonBlocking) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // The terminating zero must fit too: with Linux's 108-byte sun_path the longest path is 107
    // bytes.
    if (text.size() >= sizeof(address.sun_path))
        throw AdminError(AdminFailure::Usage, "socket path too long: " + text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const SystemUserDirectory users;
    // The constructor throws for a refused folder, so it stands before the socket is even created.
    const SocketTrust trust(path, ::geteuid(), users);

    UniqueFd fd(
        ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0));
    if (!fd.Valid())
        throw AdminError(AdminFailure::NoServer, "cannot create a socket: " + Reason(errno));
    int result;
    do {
        result = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result < 0 && errno == EINTR);
    if (result < 0) throw ConnectFailure(path, errno);
    // When this throws, fd's destructor closes the connection.
    trust.CheckPeer(fd.Get());
    return fd;
}

std::string SocketChannel::Connect(std::chrono::milliseconds timeout) {
    fd_ = ConnectAdminSocket(path_);
    if (!WaitReadable(fd_.Get(), timeout))
        throw AdminError(AdminFailure::TimedOut, "the server sent no handshake");
    // Before the handshake a close is how a refusal shows, so the ConnectionLost from
    // ReceiveMessage is replaced by NotAllowed.
    try {
        return ReceiveMessage();
    } catch (const AdminError&) {
        throw AdminError(AdminFailure::NotAllowed,
                         "the server closed the connection without a handshake: this user is "
                         "not allowed to administer it");
    }
}

void SocketChannel::Write(std::string_view message) {
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end
        // the process. SOCK_SEQPACKET sends a message whole or not at all, so there is no
        // remainder to loop over.
        sent = ::send(fd_.Get(), message.data(), message.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0)
        throw AdminError(AdminFailure::ConnectionLost,
                         "cannot write to the server: " + Reason(errno));
}

std::optional<std::string> SocketChannel::Read(std::chrono::milliseconds timeout) {
    if (!WaitReadable(fd_.Get(), timeout)) return std::nullopt;
    return ReceiveMessage();
}

std::string SocketChannel::ReceiveMessage() {
    ssize_t length;
    do {
        // Peeking with MSG_TRUNC returns the message's real length and leaves it queued. The
        // buffer must have that size before the second recv, because whatever does not fit is
        // discarded.
        length = ::recv(fd_.Get(), nullptr, 0, MSG_PEEK | MSG_TRUNC);
    } while (length < 0 && errno == EINTR);
    std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
        do {
            length = ::recv(fd_.Get(), message.data(), message.size(), 0);
        } while (length < 0 && errno == EINTR);
    }
    if (length <= 0)
        throw AdminError(AdminFailure::ConnectionLost, "the server closed the connection");
    message.resize(static_cast<size_t>(length));
    return message;
}

}  // namespace vnt
