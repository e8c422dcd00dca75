// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The idle watchdog: a timer on the service's main loop runs a check
// every interval; the check closes the connection of every registered, connected client whose
// last command line is at least the silence limit ago (tick counter differences modulo 2^32,
// so a wrap of the counter does not disturb it) and whose connection moved no file data in
// that time either. It holds ServerLock shared while it walks the
// registry and changes nothing itself: the closed connection's disconnect handling releases the
// edit lock and marks the entry afterwards. Failures never stop the timer.
#include <asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>

namespace vnt {

class VantorService;

class IdleWatchdog {
  public:
    static constexpr std::chrono::milliseconds kDefaultInterval{60000};
    static constexpr uint32_t kDefaultSilenceLimitMs = 900000;

    explicit IdleWatchdog(VantorService& service,
                          std::chrono::milliseconds interval = kDefaultInterval,
                          uint32_t silenceLimitMs = kDefaultSilenceLimitMs);

    // Start and Stop run on the main loop (or before it runs).
    void Start();
    void Stop();
    // One check, as the timer runs it.
    void Check();

  private:
    void Schedule();

    VantorService& service_;
    asio::steady_timer timer_;
    std::chrono::milliseconds interval_;
    uint32_t silenceLimitMs_;
    bool running_ = false;
};

}  // namespace vnt
