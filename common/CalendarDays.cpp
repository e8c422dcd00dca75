// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/CalendarDays.h"

namespace vnt {

// Subtracts serial day numbers, so leap days count and the order of the dates doesn't matter.
int DaysBetween(std::chrono::year_month_day a, std::chrono::year_month_day b) {
    const auto days = (std::chrono::sys_days(b) - std::chrono::sys_days(a)).count();
    return static_cast<int>(days < 0 ? -days : days);
}

}  // namespace vnt
