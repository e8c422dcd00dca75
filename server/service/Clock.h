// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Time as the service reads it: a 32-bit millisecond tick counter that wraps like the
// workstation-facing watchdog expects, and the wall clock. Tests inject their own.
#include <chrono>
#include <cstdint>

namespace vnt {

class Clock {
  public:
    virtual ~Clock() = default;
    // Monotonic milliseconds modulo 2^32.
    virtual uint32_t TickCount() const = 0;
    virtual std::chrono::system_clock::time_point Now() const = 0;
};

class SystemClock final : public Clock {
  public:
    uint32_t TickCount() const override;
    std::chrono::system_clock::time_point Now() const override;
};

}  // namespace vnt
