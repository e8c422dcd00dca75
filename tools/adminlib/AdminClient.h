#pragma once
// A manager's end of the admin channel: the handshake, then messages as frames. Outgoing
// messages become one frame each, sent in UTF-16LE with a U+0000 terminator; incoming bytes are
// reassembled into frames (split or joined arbitrarily) and decoded into messages in order.
// Not thread-safe: one thread uses a client. Failures throw AdminError.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AdminChannel.h"
#include "PipeFrame.h"

namespace vnt {

class AdminClient {
  public:
    // The largest manager-to-server message the server accepts, terminator included.
    static constexpr size_t kMaxMessageBytes = 1000;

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
    static std::string WireMessage(std::string_view message);

  private:
    std::unique_ptr<AdminChannel> channel_;
    PipeCarry carry_;
};

}  // namespace vnt
