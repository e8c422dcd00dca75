// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/SourceAddresses.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace vntload {
namespace {

// Decides how many loopback addresses a run's connections are spread over and which one each
// connection uses. The port range read from /proc gives the ports per address,
// SourceAddressesNeeded turns that into an address count, and SourceAddressOf maps a connection's
// index to an address.
constexpr int kUsualPortCount = 60999 - 32768 + 1;
constexpr unsigned kFirstSpreadAddress = 0x7f000002;  // 127.0.0.2

std::optional<int> NextNumber(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    // Consuming the digits lets the next call continue behind them, so two calls read both ends of
    // "32768\t60999".
    text.remove_prefix(end - text.data());
    return value;
}

}  // namespace

std::optional<int> EphemeralPortCount(std::string_view rangeText) {
    const std::optional<int> low = NextNumber(rangeText);
    const std::optional<int> high = NextNumber(rangeText);
    if (!low || !high || *high < *low) return std::nullopt;
    return *high - *low + 1;
}

int EphemeralPortCount() {
    std::ifstream file("/proc/sys/net/ipv4/ip_local_port_range");
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    // An unreadable file leaves the text empty, which parses to no value and so selects the usual
    // count.
    return EphemeralPortCount(text).value_or(kUsualPortCount);
}

int SourceAddressesNeeded(int connections, int portsPerAddress) {
    // The lower bound of 1 keeps the divisor below from being zero when there are fewer than two
    // ports.
    const int usable = std::max(1, portsPerAddress / 2);
    if (connections <= usable) return 0;
    // Rounds up: 28232 ports make 14116 usable, so 30000 connections need 3 addresses.
    return (connections + usable - 1) / usable;
}

std::optional<asio::ip::address> SourceAddressOf(int index, int count) {
    if (count <= 0) return std::nullopt;
    // Indexes wrap around: with 3 addresses, index 4 gives offset 1, which is 127.0.0.3.
    return asio::ip::address_v4(kFirstSpreadAddress + static_cast<unsigned>(index % count));
}

}  // namespace vntload
