// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/adminpipe/AdminPipeListener.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <asio/buffer.hpp>
#include <cstring>
#include <string>

#include "adminsocket/PipeHandshake.h"
#include "server/adminpipe/AdminPipeConnection.h"
#include "server/adminpipe/AdminSocketFile.h"
#include "server/service/VantorService.h"

namespace vnt {
namespace {

// Retries this far apart cost a process that is out of descriptors no noticeable CPU; the
// waiting connection stays in the socket's backlog until then.
constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

}  // namespace

// The acceptor and the retry timer both run on the service's main loop, so their handlers never
// run beside each other while one thread runs that loop. state_ is shared with the connection that
// Admit creates.
AdminPipeListener::AdminPipeListener(VantorService& service, AdminPeerCheck peerCheck)
    : state_(std::make_shared<AdminPipeState>(service)),
      peerCheck_(std::move(peerCheck)),
      acceptor_(service.MainLoop()),
      retry_(service.MainLoop()) {}

// The listener must already be owned by a shared_ptr, because Accept calls shared_from_this.
void AdminPipeListener::Listen(const std::filesystem::path& socketPath,
                               std::optional<gid_t> adminGroup) {
    PrepareAdminSocketPath(socketPath, adminGroup);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies the path with its terminating zero. The size + 1 bytes fit because
    // PrepareAdminSocketPath has thrown for any path that fills sun_path or exceeds it.
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.native().size() + 1);
    Protocol protocol(AF_UNIX, 0);
    acceptor_.open(protocol);
    acceptor_.bind(Protocol::endpoint(&address, sizeof address));
    try {
        // Binding creates the file, and connections are refused until listen. Setting the mode and
        // group in between means that nobody connects under the permissions the umask happened to
        // leave.
        SetAdminSocketAccess(socketPath, adminGroup);
        acceptor_.listen();
    } catch (...) {
        // The file exists since the bind, and AdminPipeServer::Stop does nothing for a listener
        // whose start failed, so it is removed here.
        std::error_code ignored;
        std::filesystem::remove(socketPath, ignored);
        throw;
    }
    Accept();
}

// Closing the acceptor completes the pending accept, whose handler then finds it closed and does
// not accept again. That handler drops its reference to the listener, which is what lets the
// object be destroyed.
void AdminPipeListener::Close() {
    asio::error_code ignored;
    acceptor_.close(ignored);
    retry_.cancel();
    if (auto manager = state_->manager.lock()) manager->Close();
}

bool AdminPipeListener::ManagerConnected() const {
    auto manager = state_->manager.lock();
    // A closed connection can still exist, for instance while a worker job holds it as its sender,
    // so finding the object is not enough.
    return manager && manager->IsOpen();
}

void AdminPipeListener::PumpManager() {
    if (auto manager = state_->manager.lock()) manager->Pump();
}

void AdminPipeListener::Accept() {
    auto socket = std::make_shared<Protocol::socket>(acceptor_.get_executor());
    acceptor_.async_accept(*socket,
                           [self = shared_from_this(), socket](const asio::error_code& error) {
                               // Tested before the error: after Close the handler may arrive with
                               // an abort error or with a connection accepted just before, and
                               // neither may start another accept or a retry.
                               if (!self->acceptor_.is_open()) return;
                               if (error) return self->AcceptLater();
                               self->Admit(std::move(*socket));
                               self->Accept();
                           });
}

void AdminPipeListener::AcceptLater() {
    retry_.expires_after(kAcceptRetryDelay);
    // Cancelling does not recall a wait that has already expired and been queued, so the handler
    // checks the acceptor as well as the error.
    retry_.async_wait([self = shared_from_this()](const asio::error_code& error) {
        if (!error && self->acceptor_.is_open()) self->Accept();
    });
}

void AdminPipeListener::Admit(Protocol::socket socket) {
    std::optional<PeerIdentity> peer = PeerOf(socket);
    if (!peer) return;  // the socket closes as it goes out of scope
    if (!peerCheck_.Allowed(*peer)) {
        state_->service.WriteLog(
            "Admin connection refused for user id " + std::to_string(peer->uid), LogKind::Warning);
        return;
    }
    // The peer check comes first, so a refused peer does not learn whether a manager is connected.
    if (ManagerConnected()) {
        SendHandshake(socket, kPipeHandshakeBusy);
        return;
    }
    // Sent before the connection object exists, so the handshake precedes any frame. If it fails,
    // the state shared with the previous manager is untouched.
    if (!SendHandshake(socket, kPipeHandshakeOk)) return;
    state_->service.PhraseFile().Authors().SetAdministrator(peerCheck_.UserName(*peer));
    auto manager = std::make_shared<AdminPipeConnection>(std::move(socket), state_);
    // The state holds the connection only weakly, so storing it here does not keep it alive.
    state_->manager = manager;
    state_->receiver.Reset();
    manager->Start();
}

bool AdminPipeListener::SendHandshake(Protocol::socket& socket, std::string_view text) {
    asio::error_code error;
    // A full send buffer now gives an error instead of blocking the main loop. The mode stays set
    // on the socket that Admit passes to the connection.
    socket.non_blocking(true, error);
    if (error) return false;
    socket.send(asio::buffer(text.data(), text.size()), 0, error);
    return !error;
}

std::optional<PeerIdentity> AdminPipeListener::PeerOf(Protocol::socket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // The kernel recorded these ids when the peer connected, so they are not data the peer sends.
    if (::getsockopt(socket.native_handle(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return PeerIdentity{credentials.uid, credentials.gid};
}

}  // namespace vnt
