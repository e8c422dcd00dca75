// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What each vntclient command does over the workstation protocol, reporting to `out` (results)
// and `err` (one line per failure) and returning the exit code. Blocking; `stop` ends the
// commands that keep running (lock, watch).
#include <atomic>
#include <functional>
#include <ostream>

#include "client/workstation/WorkstationClient.h"
#include "tools/vntclient/ClientCommandLine.h"
#include "tools/vntclient/ClientExitCode.h"

namespace vnt::client {

struct ClientSettings {
    std::string host;
    int port = 1026;
    std::string password;
    // Asked when the server wants a password and none was given; may be empty.
    std::function<std::string()> askPassword;
    ClientIdentity identity;
    std::chrono::milliseconds timeout = std::chrono::seconds(30);
    // How often lock sends a command so the server's idle watchdog keeps the connection.
    std::chrono::milliseconds keepAlive = std::chrono::seconds(60);
};

ExitCode RunClientCommand(const ClientCommandLine& line, const ClientSettings& settings,
                          std::ostream& out, std::ostream& err, const std::atomic<bool>& stop);

}  // namespace vnt::client
