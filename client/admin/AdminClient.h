// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A manager's end of the admin channel with blocking reads: the handshake, then messages as
// frames. The framing, reassembly and decoding are AdminCodec's; this class only drives a
// channel with time-outs. Not thread-safe: one thread uses a client. Failures throw AdminError.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adminsocket/AdminChannel.h"
#include "client/admin/AdminCodec.h"

namespace vnt {

class AdminClient {
  public:
    static constexpr size_t kMaxMessageBytes = AdminCodec::kMaxMessageBytes;

    explicit AdminClient(std::unique_ptr<AdminChannel> channel) : channel_(std::move(channel)) {}

    // Connects and checks the handshake: Busy when another manager is connected.
    void Connect(std::chrono::milliseconds timeout);
    // Throws AdminError(Usage) when the framed message would exceed kMaxMessageBytes.
    void Send(std::string_view message);
    // The messages completed by the bytes that arrived within the time-out (possibly none, when
    // they hold only part of a frame); nothing when no bytes arrived. A frame that does not
    // decode fails with ConnectionLost, as the connection can no longer be trusted.
    std::optional<std::vector<std::string>> Receive(std::chrono::milliseconds timeout);

    // The wire form of one manager-to-server message.
    static std::string WireMessage(std::string_view message) { return AdminCodec::Wire(message); }

  private:
    std::unique_ptr<AdminChannel> channel_;
    // Channels hand over the handshake as one text whatever their transport.
    AdminCodec codec_{AdminCodec::HandshakeForm::Message};
};

}  // namespace vnt
