// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The connection of the one manager on the admin socket, after its handshake. Reader: receives
// one socket message at a time (at most 1000 bytes; a longer one ends the connection), takes
// its UTF-16LE text up to the first U+0000 and runs the receive path on it before reading on
// (after a command that runs off the main loop, once that is done: ReadOn).
// Writer: when woken, takes the manager queue whole, writes one frame per socket message with
// one write in flight at a time, and takes the queue again only when everything taken is
// written, so a manager that does not read holds the server's memory to the queue's bound and
// never blocks the main loop. The connection ends at a read error, end of input, a message that
// is too long, an error of the receive path, or a write error.
// Lives on the service's main loop; owned by shared pointers held by its pending operations.
#include <array>
#include <asio/generic/seq_packet_protocol.hpp>
#include <memory>

#include "server/adminpipe/AdminPipeState.h"

namespace vnt {

class AdminPipeConnection : public std::enable_shared_from_this<AdminPipeConnection> {
  public:
    using Socket = asio::generic::seq_packet_protocol::socket;
    // The longest manager-to-server message, its terminator included.
    static constexpr size_t kMaxMessageBytes = 1000;

    AdminPipeConnection(Socket socket, std::shared_ptr<AdminPipeState> state)
        : socket_(std::move(socket)), state_(std::move(state)) {}

    // Writes what is waiting for the manager, then reads.
    void Start();
    // Writes what the manager queue holds, unless a write is in flight.
    void Pump();
    // Reads on after the receive path held the messages for a command off the main loop.
    void ReadOn();
    void Close();
    bool IsOpen() const { return socket_.is_open(); }

  private:
    void Receive();
    void OnReceived(const asio::error_code& error, size_t length);
    void OnSent(const asio::error_code& error);

    Socket socket_;
    std::shared_ptr<AdminPipeState> state_;
    std::array<char, kMaxMessageBytes + 24> buffer_{};
    asio::socket_base::message_flags receivedFlags_ = 0;
    bool receiving_ = false;
    bool writing_ = false;
};

}  // namespace vnt
