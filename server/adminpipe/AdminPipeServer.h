// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The admin socket of vntserver: a Unix-domain SOCK_SEQPACKET socket on the service's main loop
// through which one manager at a time administers the service. Every accepted connection is
// checked first (AdminPeerCheck; a refused peer is closed at once and logged with its user id),
// then gets one handshake message, "VNTPIPE 1 OK", or "VNTPIPE 1 BUSY" and is closed when a
// manager is already connected. The manager's frames go through the receive path to the admin
// command handlers; the manager queue's messages go back as frames, those queued while no
// manager was connected first.
//
// Start, Stop and the destructor run on the main loop's thread (or while it does not run).
// Start reports failure in the log and by its result; the service runs on without the socket.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

#include "adminsocket/UserDirectory.h"

namespace vnt {

class VantorService;
class AdminPipeListener;

class AdminPipeServer {
  public:
    static constexpr const char* kDefaultAdminGroup = "vantor";

    AdminPipeServer(
        VantorService& service, std::filesystem::path socketPath,
        std::string adminGroup = kDefaultAdminGroup,
        std::shared_ptr<const UserDirectory> directory = std::make_shared<SystemUserDirectory>());
    ~AdminPipeServer();
    AdminPipeServer(const AdminPipeServer&) = delete;
    AdminPipeServer& operator=(const AdminPipeServer&) = delete;

    // Creates the socket and begins accepting; false (after a log line) when it cannot.
    bool Start();
    // Closes the socket and the manager's connection and removes the socket file.
    void Stop();

  private:
    VantorService& service_;
    std::filesystem::path socketPath_;
    std::string adminGroup_;
    std::shared_ptr<const UserDirectory> directory_;
    std::shared_ptr<AdminPipeListener> listener_;
};

}  // namespace vnt
