// SPDX-License-Identifier: GPL-3.0-or-later
// Day counts between calendar dates.
#include <gtest/gtest.h>

#include "common/CalendarDays.h"

namespace vnt {
namespace {

using namespace std::chrono;

// Runs DaysBetween over pairs of dates in both orders, so the result has to be a distance without
// a sign.
struct DaysCase {
    year_month_day a, b;
    int days;
};

TEST(DaysBetween, CountsCalendarDaysInEitherOrder) {
    // The century rows separate the leap year rules: 2000 divides by 400 and has a 29 February,
    // giving 2 days, while 1900 does not and gives 1. In the fifth row, 31 days of January and 28
    // more make 59.
    const DaysCase cases[] = {
        {2024y / February / 28, 2024y / March / 1, 2},
        {2023y / February / 28, 2023y / March / 1, 1},
        {2000y / February / 28, 2000y / March / 1, 2},
        {1900y / February / 28, 1900y / March / 1, 1},
        {2024y / January / 1, 2024y / February / 29, 59},
        {2023y / January / 1, 2024y / January / 1, 365},
        {2024y / January / 1, 2025y / January / 1, 366},
        {2024y / May / 5, 2024y / May / 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.a.year()) << "-" << unsigned(c.a.month()) << "-"
                                        << unsigned(c.a.day()));
        EXPECT_EQ(DaysBetween(c.a, c.b), c.days);
        EXPECT_EQ(DaysBetween(c.b, c.a), c.days);
    }
}

}  // namespace
}  // namespace vnt
