// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/AddressMonitor.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace vnt {

// Keeps a list of local IPv4 addresses fresh by a timer that rearms itself: Start reads the
// addresses, stores them under the lock and schedules a wait whose handler calls Start again.
// Other threads get a copy through Addresses. The handler holds a plain this, so the monitor must
// outlive a pending wait.
AddressMonitor::AddressMonitor(asio::io_context& loop, std::chrono::milliseconds interval)
    : timer_(loop), interval_(interval) {}

void AddressMonitor::Start() {
    // The system is asked before the lock is taken, so callers of Addresses do not wait for it.
    auto fresh = ReadLocalAddresses();
    {
        std::lock_guard guard(lock_);
        addresses_ = std::move(fresh);
    }
    Schedule();
}

void AddressMonitor::Stop() {
    timer_.cancel();
}

void AddressMonitor::Schedule() {
    timer_.expires_after(interval_);
    timer_.async_wait([this](const std::error_code& error) {
        // A cancelled wait completes with an error, which ends the cycle.
        if (!error) Start();
    });
}

std::vector<std::string> AddressMonitor::Addresses() const {
    std::lock_guard guard(lock_);
    return addresses_;
}

std::vector<std::string> AddressMonitor::ReadLocalAddresses() {
    std::vector<std::string> outside, loopback;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // An interface without an address has a null ifa_addr.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
        if (!(it->ifa_flags & IFF_UP)) continue;
        char text[INET_ADDRSTRLEN] = {};
        auto* address = reinterpret_cast<sockaddr_in*>(it->ifa_addr);
        inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
        auto& target = (it->ifa_flags & IFF_LOOPBACK) ? loopback : outside;
        if (std::find(target.begin(), target.end(), text) == target.end()) target.push_back(text);
    }
    freeifaddrs(list);
    return outside.empty() ? loopback : outside;
}

}  // namespace vnt
