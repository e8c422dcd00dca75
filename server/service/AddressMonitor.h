// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The computer's local IPv4 addresses, read with getifaddrs and refreshed on the main loop
// every interval: non-loopback addresses first; loopback only when there is no other.
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace vnt {

class AddressMonitor {
  public:
    explicit AddressMonitor(asio::io_context& loop,
                            std::chrono::milliseconds interval = std::chrono::seconds(10));
    void Start();
    void Stop();
    std::vector<std::string> Addresses() const;
    static std::vector<std::string> ReadLocalAddresses();

  private:
    void Schedule();

    asio::steady_timer timer_;
    std::chrono::milliseconds interval_;
    mutable std::mutex lock_;
    std::vector<std::string> addresses_;
};

}  // namespace vnt
