// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Distances between calendar dates.
#include <chrono>

namespace vnt {

// Calendar days between the two dates, never negative.
int DaysBetween(std::chrono::year_month_day a, std::chrono::year_month_day b);

}  // namespace vnt
