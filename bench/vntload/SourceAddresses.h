// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <asio/ip/address.hpp>
#include <optional>
#include <string_view>

namespace vntload {

// Outgoing connections from one source address to one server port are limited by the kernel's
// ephemeral port range (about 28,000 ports). Runs with more connections spread them over further
// loopback addresses, 127.0.0.2, 127.0.0.3 and so on, bound before connecting.

// The number of ports in the text of /proc/sys/net/ipv4/ip_local_port_range ("32768\t60999").
std::optional<int> EphemeralPortCount(std::string_view rangeText);
// The same for this machine; the kernel's usual range when the file cannot be read.
int EphemeralPortCount();

// Source addresses a run of `connections` needs: 0 while half the ports of 127.0.0.1 suffice
// (the other half stays for other programs and runs beside it), otherwise enough addresses to
// use at most half the ports of each.
int SourceAddressesNeeded(int connections, int portsPerAddress);

// The source address of connection `index` spread over `count` addresses; none for count 0.
std::optional<asio::ip::address> SourceAddressOf(int index, int count);

}  // namespace vntload
