// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/RateLimitedLog.h"

namespace vnt {

RateLimitedLog::RateLimitedLog(const Clock& clock, Writer write, std::string text,
                               uint32_t intervalMs)
    : clock_(clock), write_(std::move(write)), text_(std::move(text)), intervalMs_(intervalMs) {}

void RateLimitedLog::Count() {
    std::unique_lock guard(lock_);
    ++pending_;
    WriteWhenDue(guard);
}

void RateLimitedLog::Flush() {
    std::unique_lock guard(lock_);
    if (pending_ > 0) WriteWhenDue(guard);
}

void RateLimitedLog::WriteWhenDue(std::unique_lock<std::mutex>& guard) {
    const uint32_t now = clock_.TickCount();
    // Modulo 2^32, so a wrap of the tick counter does not hold a line back.
    if (wroteBefore_ && now - lastWrite_ < intervalMs_) return;
    const uint64_t count = pending_;
    pending_ = 0;
    wroteBefore_ = true;
    lastWrite_ = now;
    const std::string line =
        text_ + " (" + std::to_string(count) + (count == 1 ? " time)" : " times)");
    // The log has its own lock; the line goes out after this one is released.
    guard.unlock();
    write_(line);
}

}  // namespace vnt
