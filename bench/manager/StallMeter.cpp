// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/manager/StallMeter.h"

#include <algorithm>

namespace vnt::bench {

// Keeps the longest gap between ticks of a repeating timer, so a blocked event loop shows at the
// next tick.
StallMeter::StallMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, &StallMeter::Tick);
}

void StallMeter::Start() {
    longest_ = 0;
    clock_.start();
    last_ = clock_.nsecsElapsed();
    timer_.start();
}

void StallMeter::Tick() {
    const qint64 now = clock_.nsecsElapsed();
    // Ticks at 1, 2 and 42 ms give 40.
    longest_ = std::max(longest_, now - last_);
    last_ = now;
}

}  // namespace vnt::bench
