// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The TCP command server for the workstation clients: listens on every local IPv4 address and,
// where the host has IPv6, every IPv6 address, with address reuse; serves each connection's
// command lines as one coroutine on a single loop thread and carries downloads and uploads on a
// few transfer lanes of one thread each (no thread per connection).
#include <chrono>
#include <memory>

#include "server/protocol/ConnectionSet.h"
#include "server/protocol/UploadPace.h"
#include "server/service/ICommandServer.h"

namespace vnt {

class VantorService;

// What the command server allows connections that have not registered yet, so that a flood of
// them cannot take every descriptor of the process, and how slow an upload may be.
struct ConnectionLimits {
    // Closed after this long without a line.
    std::chrono::milliseconds unregisteredSilence{60000};
    // Further connections from the same peer address are closed at once.
    int maxUnregisteredPerAddress = ConnectionSet::kDefaultMaxUnregisteredPerAddress;
    // An upload slower than this ends its connection, which frees the edit lock.
    UploadPaceLimit uploadPace;
};

// Binds the port and starts serving. Throws RangeCheckError() for a port
// outside 0..65535 and std::runtime_error with the system's reason when it cannot listen.
// Port 0 takes a free port (the same one on both address families).
std::unique_ptr<ICommandServer> MakeTcpCommandServer(VantorService& service, int port,
                                                     const ConnectionLimits& limits = {});

// Raises the limit of open files to the hard maximum, so many clients can be connected at
// once. Called once at program start; a failure leaves the limit as it was.
void RaiseOpenFileLimit();

}  // namespace vnt
