// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <asio.hpp>
#include <string>

namespace vntload {

// The endpoint for host:port, refusing anything but a loopback address: this tool sends load,
// and load goes only to this machine. Throws std::invalid_argument otherwise.
asio::ip::tcp::endpoint LoopbackEndpoint(const std::string& host, int port);

}  // namespace vntload
