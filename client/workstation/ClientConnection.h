// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A blocking TCP connection to vntserver's workstation port: lines out, lines and replies in,
// payloads both ways. Every wait is bounded by the timeout, so a client never hangs on a
// server that stopped answering. Errors are ClientError exceptions.
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "client/workstation/ProtocolReply.h"

namespace vnt::client {

class ClientError : public std::runtime_error {
  public:
    enum class Kind { Unreachable, ConnectionLost, Timeout, Protocol };
    ClientError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind GetKind() const { return kind_; }

  private:
    Kind kind_;
};

class ClientConnection {
  public:
    using Sink = std::function<void(std::string_view)>;

    // Resolves the host (name, IPv4 or IPv6) and connects to the first address that answers.
    ClientConnection(const std::string& host, int port,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30));
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    void SendLine(std::string_view line);  // adds CR LF
    void SendRaw(std::string_view bytes);
    // The next line without its CR LF.
    std::string ReadLine();
    ProtocolReply ReadReply();
    // Sends a line and reads the reply.
    ProtocolReply Command(std::string_view line);

    // One payload from the server: the length, then the content handed to the sink piece by
    // piece. Returns the length.
    int32_t ReadPayload(const Sink& sink);
    std::string ReadPayload();
    // One payload to the server: the length, then the content pulled from `source`, which
    // fills the buffer and returns how many bytes it put there (0 at the end).
    void WritePayload(int32_t length, const std::function<size_t(char*, size_t)>& source);
    void WritePayload(std::string_view content);

    // True when the server closed the connection (nothing more arrives within the timeout
    // counts as not closed).
    bool ServerClosed();
    void ShutdownSending();
    // Makes the coming close a reset rather than an orderly end of the stream.
    void ResetOnClose();

  private:
    // Reads more bytes into the buffer; false at the end of the stream.
    bool Fill();
    void WaitFor(short events);

    int fd_ = -1;
    std::chrono::milliseconds timeout_;
    std::string buffer_;
    size_t start_ = 0;
};

}  // namespace vnt::client
