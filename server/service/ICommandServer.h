// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The TCP command server as the service object sees it: created by StartServers through a
// factory (so the service core builds and is tested without the network layer), destroyed by
// StopServers.
#include <cstdint>
#include <functional>
#include <memory>

namespace vnt {

class ICommandServer {
  public:
    virtual ~ICommandServer() = default;
    // Closes every client connection; returns once their disconnect handling has run (or after
    // at most 5000 ms). Throws on failure.
    virtual void Stop() = 0;
    virtual bool Listening() const = 0;
};

// Binds every local IPv4 and IPv6 address on the port with address reuse and starts serving.
// Throws std::exception whose what() is the reason when it cannot.
using CommandServerFactory = std::function<std::unique_ptr<ICommandServer>(int port)>;

}  // namespace vnt
