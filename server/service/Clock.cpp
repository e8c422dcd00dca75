// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/Clock.h"

namespace vnt {

uint32_t SystemClock::TickCount() const {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return static_cast<uint32_t>(ms);  // wraps modulo 2^32 like the tick counter peers expect
}

std::chrono::system_clock::time_point SystemClock::Now() const {
    return std::chrono::system_clock::now();
}

}  // namespace vnt
