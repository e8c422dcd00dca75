// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/LoopbackEndpoint.h"

#include <stdexcept>

namespace vntload {

asio::ip::tcp::endpoint LoopbackEndpoint(const std::string& host, int port) {
    asio::error_code error;
    const asio::ip::address address = host == "localhost"
                                          ? asio::ip::address(asio::ip::address_v4::loopback())
                                          : asio::ip::make_address(host, error);
    if (error) throw std::invalid_argument("not an IP address: " + host);
    if (!address.is_loopback()) {
        throw std::invalid_argument("refusing " + host + ": load goes to loopback addresses only");
    }
    return {address, static_cast<unsigned short>(port)};
}

}  // namespace vntload
