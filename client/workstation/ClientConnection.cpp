// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/workstation/ClientConnection.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "wire/PayloadLength.h"

namespace vnt::client {

namespace {

// Wraps one non-blocking TCP socket in calls that block up to a timeout. SendRaw and Fill try the
// socket first and call WaitFor only when it is not ready. Fill alone receives, appending to
// buffer_, and ReadLine and ReadPayload both consume from start_ on, so lines and binary content
// can follow one another without losing bytes read ahead. Failures surface as ClientError, whose
// kind tells a timeout from a lost connection or a malformed answer.
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kLongestLine = 1024 * 1024;

std::string ErrnoText(int error) {
    return std::strerror(error);
}

[[noreturn]] void Lost(const std::string& what) {
    throw ClientError(ClientError::Kind::ConnectionLost, "connection lost: " + what);
}

// Connects with the timeout: a non-blocking connect waited for with poll.
int ConnectTo(const addrinfo& address, std::chrono::milliseconds timeout, int& error) {
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                            address.ai_protocol);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // On a non-blocking socket EINPROGRESS is the normal case: the attempt goes on and its outcome
    // is fetched below.
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS) {
        error = errno;
        ::close(fd);
        return -1;
    }
    pollfd waiting{fd, POLLOUT, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
    socklen_t length = sizeof error;
    if (ready <= 0) {
        error = ready == 0 ? ETIMEDOUT : errno;
    } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

ClientConnection::ClientConnection(const std::string& host, int port,
                                   std::chrono::milliseconds timeout)
    : timeout_(timeout) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int lookup = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (lookup != 0) {
        throw ClientError(ClientError::Kind::Unreachable,
                          "cannot find " + host + ": " + ::gai_strerror(lookup));
    }
    // Frees the address list on the throwing path too.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
    int error = 0;
    // The first address that connects ends the loop. Each one gets the full timeout, so three
    // silent addresses at 30 seconds can take 90; the message below reports the last failure.
    for (const addrinfo* address = found; address && fd_ < 0; address = address->ai_next) {
        fd_ = ConnectTo(*address, timeout_, error);
    }
    if (fd_ < 0) {
        throw ClientError(ClientError::Kind::Unreachable,
                          "cannot connect to " + host + ":" + service + ": " + ErrnoText(error));
    }
}

ClientConnection::~ClientConnection() {
    if (fd_ >= 0) ::close(fd_);
}

// The timeout covers one wait, not a whole transfer: a peer that keeps sending a little never
// triggers it. An error or hang-up on the socket also ends the wait normally, and the send or recv
// that follows reports it.
void ClientConnection::WaitFor(short events) {
    pollfd waiting{fd_, events, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, static_cast<int>(timeout_.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) throw ClientError(ClientError::Kind::Timeout, "the server did not answer");
    if (ready < 0) Lost(ErrnoText(errno));
}

void ClientConnection::SendRaw(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns writing to a closed connection into an error instead of a SIGPIPE.
        // The kernel may take only part: if 60 of 100 bytes go out, the loop continues with the
        // other 40.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<size_t>(sent));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            WaitFor(POLLOUT);
        } else if (errno != EINTR) {
            Lost(ErrnoText(errno));
        }
    }
}

void ClientConnection::SendLine(std::string_view line) {
    std::string bytes(line);
    bytes += "\r\n";
    SendRaw(bytes);
}

bool ClientConnection::Fill() {
    // Drops the consumed bytes so the buffer does not grow with the whole stream. This moves the
    // unread bytes to the front, so offsets and views taken before a call to Fill are no longer
    // valid after it.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    char chunk[kReadChunk];
    while (true) {
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got > 0) {
            buffer_.append(chunk, static_cast<size_t>(got));
            return true;
        }
        // Zero bytes means the server ended its side in an orderly way; the callers decide whether
        // that is an error.
        if (got == 0) return false;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            WaitFor(POLLIN);
        } else if (errno != EINTR) {
            Lost(ErrnoText(errno));
        }
    }
}

std::string ClientConnection::ReadLine() {
    while (true) {
        const size_t end = buffer_.find('\n', start_);
        if (end != std::string::npos) {
            std::string line = buffer_.substr(start_, end - start_);
            start_ = end + 1;
            // A line ended by LF alone is accepted as well: "200 ok\r\n" and "200 ok\n" both give
            // "200 ok".
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        // Checked only while no LF is buffered, this stops a server that never ends its line from
        // filling memory.
        if (buffer_.size() - start_ > kLongestLine) {
            throw ClientError(ClientError::Kind::Protocol, "the server sent an overlong line");
        }
        if (!Fill()) Lost("closed by the server");
    }
}

ProtocolReply ClientConnection::ReadReply() {
    ReplyAssembler assembler;
    try {
        while (!assembler.Add(ReadLine())) {
        }
    } catch (const ClientError&) {
        throw;
    } catch (const std::exception& e) {
        throw ClientError(ClientError::Kind::Protocol, e.what());
    }
    return assembler.Take();
}

ProtocolReply ClientConnection::Command(std::string_view line) {
    SendLine(line);
    return ReadReply();
}

int32_t ClientConnection::ReadPayload(const Sink& sink) {
    // The length can arrive in pieces, and the same chunk may already hold content after it, which
    // stays in the buffer.
    while (buffer_.size() - start_ < kPayloadLengthSize) {
        if (!Fill()) Lost("closed by the server before the file");
    }
    const int32_t length = DecodePayloadLength(std::string_view(buffer_).substr(start_));
    start_ += kPayloadLengthSize;
    // This must precede the conversion to size_t, where a negative length would become a huge
    // count. A length of 0 is valid and never calls the sink.
    if (length < 0) throw ClientError(ClientError::Kind::Protocol, "negative file length");
    size_t remaining = static_cast<size_t>(length);
    while (remaining > 0) {
        if (start_ == buffer_.size() && !Fill()) Lost("closed by the server during the file");
        // Takes no more than the payload: with 5 bytes remaining and 8 buffered, the sink gets 5
        // and the other 3 stay for the next read.
        const size_t part = std::min(remaining, buffer_.size() - start_);
        // The piece is a view into buffer_, which the next Fill changes, so the sink must use or
        // copy it before returning.
        sink(std::string_view(buffer_).substr(start_, part));
        start_ += part;
        remaining -= part;
    }
    return length;
}

std::string ClientConnection::ReadPayload() {
    std::string content;
    ReadPayload([&content](std::string_view piece) { content.append(piece); });
    return content;
}

// The length goes out first and is not compared with what the source delivers, so the source must
// yield exactly that many bytes for the stream to stay in step.
void ClientConnection::WritePayload(int32_t length,
                                    const std::function<size_t(char*, size_t)>& source) {
    const auto header = EncodePayloadLength(length);
    SendRaw(std::string_view(header.data(), header.size()));
    char chunk[kReadChunk];
    for (size_t got; (got = source(chunk, sizeof chunk)) > 0;) {
        SendRaw(std::string_view(chunk, got));
    }
}

void ClientConnection::WritePayload(std::string_view content) {
    size_t offset = 0;
    WritePayload(static_cast<int32_t>(content.size()), [&](char* buffer, size_t size) {
        // For 100000 bytes the calls return 65536, then 34464, then 0, which ends the sending
        // loop.
        const size_t part = std::min(size, content.size() - offset);
        std::memcpy(buffer, content.data() + offset, part);
        offset += part;
        return part;
    });
}

bool ClientConnection::ServerClosed() {
    // Unread bytes answer the question without touching the socket. Otherwise Fill waits, and
    // whatever it receives stays buffered for the next read.
    if (start_ < buffer_.size()) return false;
    try {
        return !Fill();
    } catch (const ClientError& e) {
        // A broken connection, such as a reset, counts as closed; a timeout does not.
        return e.GetKind() == ClientError::Kind::ConnectionLost;
    }
}

// Closes only the sending direction: the server sees the end of the stream, while its replies can
// still be read.
void ClientConnection::ShutdownSending() {
    ::shutdown(fd_, SHUT_WR);
}

void ClientConnection::ResetOnClose() {
    // Lingering switched on with a time of 0 makes close discard unsent data and reset the
    // connection.
    linger hard{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

}  // namespace vnt::client
