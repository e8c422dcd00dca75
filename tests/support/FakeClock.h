// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>

#include "server/service/Clock.h"

namespace vnt::test {

// A clock the test moves by hand.
class FakeClock final : public Clock {
  public:
    uint32_t TickCount() const override { return tick; }
    std::chrono::system_clock::time_point Now() const override { return now; }

    std::atomic<uint32_t> tick{0};
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
};

}  // namespace vnt::test
