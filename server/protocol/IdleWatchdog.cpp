// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/IdleWatchdog.h"

#include <shared_mutex>

#include "server/protocol/ProtocolText.h"
#include "server/service/VantorService.h"

namespace vnt {

// Runs a repeating check on the main loop that disconnects clients silent for too long. Start arms
// the timer, and each expiry runs Check and arms it again, so checks never overlap and the
// interval counts from the end of the previous one. Stop clears the running flag and cancels the
// wait.
IdleWatchdog::IdleWatchdog(VantorService& service, std::chrono::milliseconds interval,
                           uint32_t silenceLimitMs)
    : service_(service),
      timer_(service.MainLoop()),
      interval_(interval),
      silenceLimitMs_(silenceLimitMs) {}

void IdleWatchdog::Start() {
    running_ = true;
    Schedule();
}

void IdleWatchdog::Stop() {
    running_ = false;
    timer_.cancel();
}

void IdleWatchdog::Schedule() {
    timer_.expires_after(interval_);
    timer_.async_wait([this](const std::error_code& error) {
        // Cancelling cannot recall a handler already queued as expired; the flag stops that one
        // from checking and arming the timer again.
        if (error || !running_) return;
        Check();
        Schedule();
    });
}

void IdleWatchdog::Check() {
    try {
        if (!service_.TcpServerListening()) return;
        std::shared_lock guard(service_.Registry().ServerLock());
        const ClientRegistry& clients = service_.Registry().Clients();
        const uint32_t now = service_.GetClock().TickCount();
        for (int index = clients.Count() - 1; index >= 0; --index) {
            const ClientEntry& entry = clients.Entry(index);
            if (!entry.Connected) continue;
            // Unsigned subtraction survives a wrap: last tick 4294967290 and now 5 give 11 ms. A
            // silence equal to the limit already counts as too long.
            const uint32_t silence = now - LoadLastTick(entry);  // modulo 2^32
            if (silence < silenceLimitMs_) continue;
            if (entry.Context && entry.Context->TransferredWithin(now, silenceLimitMs_)) continue;
            service_.WriteLog(std::string(tcp::kLogTimeout) + entry.IP +
                              std::string(tcp::kLogTimeoutDisconnecting));
            // Caught per client, so one failing disconnect does not keep the remaining clients
            // from being checked.
            try {
                if (entry.Context) entry.Context->Disconnect();
            } catch (const std::exception& failure) {
                service_.WriteLog(std::string(tcp::kLogTimeoutError) + failure.what(),
                                  LogKind::Error);
            }
        }
    } catch (const std::exception&) {
        // A failed check is dropped silently; the next one follows after the interval.
    }
}

}  // namespace vnt
