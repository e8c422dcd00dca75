// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The accepting side of the admin socket: accepts, checks the peer, answers with the handshake
// and hands the one manager's connection its socket. Lives on the main loop, kept alive by its
// pending accept; AdminPipeServer starts and closes it.
#include <asio/basic_socket_acceptor.hpp>
#include <asio/generic/seq_packet_protocol.hpp>
#include <asio/steady_timer.hpp>
#include <filesystem>
#include <memory>
#include <optional>

#include "server/adminpipe/AdminPeerCheck.h"
#include "server/adminpipe/AdminPipeState.h"

namespace vnt {

class AdminPipeListener : public std::enable_shared_from_this<AdminPipeListener> {
  public:
    using Protocol = asio::generic::seq_packet_protocol;

    AdminPipeListener(VantorService& service, AdminPeerCheck peerCheck);

    // Binds and listens at socketPath; throws std::system_error.
    void Listen(const std::filesystem::path& socketPath, std::optional<gid_t> adminGroup);
    void Close();
    bool ManagerConnected() const;
    // Wakes the manager's writer, if a manager is connected.
    void PumpManager();

  private:
    void Accept();
    // After a failed accept (for example when the process is out of descriptors) the next one
    // waits a moment, so the main loop does not spin on the error.
    void AcceptLater();
    void Admit(Protocol::socket socket);
    // Sends one handshake message without waiting; false when it could not be sent.
    static bool SendHandshake(Protocol::socket& socket, std::string_view text);
    static std::optional<PeerIdentity> PeerOf(Protocol::socket& socket);

    std::shared_ptr<AdminPipeState> state_;
    AdminPeerCheck peerCheck_;
    asio::basic_socket_acceptor<Protocol> acceptor_;
    asio::steady_timer retry_;
};

}  // namespace vnt
