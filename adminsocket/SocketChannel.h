// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The admin socket reached directly: a Unix-domain SOCK_SEQPACKET connection whose first
// message is the handshake and whose later messages each carry one frame.
#include <filesystem>

#include "adminsocket/AdminChannel.h"
#include "adminsocket/FdIo.h"

namespace vnt {

class SocketChannel final : public AdminChannel {
  public:
    explicit SocketChannel(std::filesystem::path path) : path_(std::move(path)) {}

    std::string Connect(std::chrono::milliseconds timeout) override;
    void Write(std::string_view message) override;
    std::optional<std::string> Read(std::chrono::milliseconds timeout) override;
    // For waiting on several descriptors at once; -1 before Connect.
    int Descriptor() const { return fd_.Get(); }

  private:
    // One whole message of whatever length; throws ConnectionLost when the connection ended.
    std::string ReceiveMessage();

    std::filesystem::path path_;
    UniqueFd fd_;
};

// Connects a SOCK_SEQPACKET socket to path, once its folder and the program listening there are
// found trustworthy (SocketTrust). Throws AdminError: NoServer when nothing listens there,
// NotAllowed when the file's permissions keep this user out, NotTrusted when the socket is not
// trusted. A non-blocking socket (for an event loop) fails with Busy instead of waiting when the
// server's backlog is full.
UniqueFd ConnectAdminSocket(const std::filesystem::path& path, bool nonBlocking = false);

}  // namespace vnt
