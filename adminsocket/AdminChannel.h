// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One connection to the admin socket as a manager sees it, independent of how it is reached:
// directly (SocketChannel) or as a byte stream through the pipe bridge (StreamChannel,
// ProcessChannel). Channels move bytes only; AdminClient puts frames on them.
// Every operation throws AdminError when it fails.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vnt {

class AdminChannel {
  public:
    virtual ~AdminChannel() = default;
    // Connects and returns the server's handshake text. Fails with NoServer, NotAllowed (also
    // when the server closes before its handshake), NotTrusted, TimedOut or ConnectionLost.
    virtual std::string Connect(std::chrono::milliseconds timeout) = 0;
    // Writes one manager-to-server message in its wire form.
    virtual void Write(std::string_view message) = 0;
    // Bytes from the server; nothing when none arrived within the time-out. An ended connection
    // fails with ConnectionLost.
    virtual std::optional<std::string> Read(std::chrono::milliseconds timeout) = 0;
};

}  // namespace vnt
