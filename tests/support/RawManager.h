// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A manager for tests that speaks to the admin socket at the level of socket messages, so a
// test sees exactly what the server puts in each message and can send anything at all.
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "adminsocket/FdIo.h"
#include "adminsocket/SocketChannel.h"

namespace vnt::test {

class RawManager {
  public:
    explicit RawManager(const std::filesystem::path& socket) : fd_(ConnectAdminSocket(socket)) {}

    // The next socket message; nothing when none came in time; "<closed>" at the end.
    std::string Next(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        if (!WaitReadable(fd_.Get(), timeout)) return "<timeout>";
        ssize_t length = ::recv(fd_.Get(), nullptr, 0, MSG_PEEK | MSG_TRUNC);
        if (length <= 0) {
            ::recv(fd_.Get(), nullptr, 0, 0);
            return "<closed>";
        }
        std::string message(static_cast<size_t>(length), '\0');
        ::recv(fd_.Get(), message.data(), message.size(), 0);
        return message;
    }
    bool Send(std::string_view bytes) {
        return ::send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    void Close() { fd_.Reset(); }

  private:
    UniqueFd fd_;
};

}  // namespace vnt::test
