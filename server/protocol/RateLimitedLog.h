// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One log line for an event that can repeat many times a second (connections refused while
// the server is out of descriptors, a flood from one address, registrations refused because
// the client list is full). The first event is written at once; after that at most one line
// per interval, carrying the number of events since the previous line, so the log stays
// readable during a flood and still tells how much happened. Thread-safe; times come from the
// service's tick counter, so tests move them by hand.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "server/service/Clock.h"

namespace vnt {

class RateLimitedLog {
  public:
    static constexpr uint32_t kDefaultIntervalMs = 60000;
    using Writer = std::function<void(std::string_view line)>;

    // `text` starts every line; " (N times)" follows it.
    RateLimitedLog(const Clock& clock, Writer write, std::string text,
                   uint32_t intervalMs = kDefaultIntervalMs);

    // One more event: written now when the last line is at least the interval ago.
    void Count();
    // Writes the events counted since the last line once the interval has passed, so that
    // the end of a burst is reported without waiting for a further event. For a timer.
    void Flush();

  private:
    void WriteWhenDue(std::unique_lock<std::mutex>& guard);

    const Clock& clock_;
    Writer write_;
    std::string text_;
    uint32_t intervalMs_;
    std::mutex lock_;
    uint64_t pending_ = 0;  // events not yet in a line
    bool wroteBefore_ = false;
    uint32_t lastWrite_ = 0;  // tick of the last line, when wroteBefore_
};

}  // namespace vnt
