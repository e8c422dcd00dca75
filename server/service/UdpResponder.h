// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Answers discovery datagrams: a datagram containing "where_are_you" gets "i_am_on: " + the
// local addresses + ":" + the TCP port, sent to the sender's address at port 1036 or at the
// port named after the first ":" of the request. Runs on the main loop.
#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vnt {

class ServerLog;

class UdpResponder {
  public:
    // replyText gives the reply to send, or nothing while the TCP server could not bind.
    UdpResponder(asio::io_context& loop, ServerLog& log,
                 std::function<std::optional<std::string>()> replyText);

    // Throws std::system_error (or std::out_of_range for a port outside 0..65535).
    // An already active responder is left as it is.
    void Activate(int port);
    void Deactivate();
    bool Active() const { return socket_.is_open(); }

    // The port the answer goes to; nothing when the named port is outside 0..65535.
    static std::optional<int> ReplyPort(std::string_view request);

  private:
    void Receive();
    void Handle(std::size_t length);

    asio::ip::udp::socket socket_;
    ServerLog& log_;
    std::function<std::optional<std::string>()> replyText_;
    std::array<char, 8192> buffer_{};
    asio::ip::udp::endpoint sender_;
};

}  // namespace vnt
