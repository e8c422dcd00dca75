// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The admin socket reached as a byte stream through the pipe bridge: the bridge writes the
// server's handshake as one line ended by LF, then the server's frames as they come; this side
// writes its messages (UTF-16LE, each ended by U+0000) one after the other. The channel does not
// own the descriptors' other ends; it closes its own two when destroyed. Writing to a stream
// whose reader has gone raises SIGPIPE unless the program ignores it (the admin tools do).
#include <functional>

#include "adminsocket/AdminChannel.h"
#include "adminsocket/AdminError.h"
#include "adminsocket/FdIo.h"

namespace vnt {

class StreamChannel final : public AdminChannel {
  public:
    // closedEarly explains an end of the stream before a complete handshake line (for example
    // from the exit status of the process behind it); by default NotAllowed.
    StreamChannel(UniqueFd input, UniqueFd output,
                  std::function<AdminError()> closedEarly = nullptr);

    std::string Connect(std::chrono::milliseconds timeout) override;
    void Write(std::string_view message) override;
    std::optional<std::string> Read(std::chrono::milliseconds timeout) override;

  private:
    // Reads what is available; empty at the end of the stream.
    std::string ReadAvailable();

    UniqueFd input_;
    UniqueFd output_;
    std::function<AdminError()> closedEarly_;
    std::string pending_;  // bytes that followed the handshake line
};

}  // namespace vnt
