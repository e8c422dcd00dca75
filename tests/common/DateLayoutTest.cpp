// SPDX-License-Identifier: GPL-3.0-or-later
// Short dates written and read back in every layout the locale can give.
#include <gtest/gtest.h>

#include "common/DateLayout.h"

namespace vnt {
namespace {

using namespace std::chrono;
using Order = DateTimeLayout::Order;

// Formats one date in several layouts and parses the result with the same layout, so writing and
// reading are held to agree. A second table gives the parser one fixed layout and texts that are
// valid or broken, where an empty optional means that the text is refused.
struct LayoutCase {
    DateTimeLayout layout;
    std::string written;
};

TEST(ShortDate, WritesAndReadsBackInEveryLayout) {
    const year_month_day date = 2026y / December / 4d;
    // The flag asks for a two-digit year. The last character separates times and must leave no
    // trace in a date.
    const LayoutCase cases[] = {
        {{Order::YMD, false, '-', ':'}, "2026-12-04"},
        {{Order::DMY, false, '.', ':'}, "04.12.2026"},
        {{Order::MDY, true, '/', ':'}, "12/04/26"},
        {{Order::DMY, true, '.', ':'}, "04.12.26"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(FormatShortDate(date, c.layout), c.written);
        EXPECT_EQ(ParseShortDate(c.written, c.layout), date);
    }
}

struct ParseCase {
    std::string text;
    std::optional<year_month_day> expected;
};

TEST(ShortDate, ReadsOnlyWholeValidDates) {
    const DateTimeLayout dmy{Order::DMY, false, '.', ':'};
    const DateTimeLayout twoDigits{Order::DMY, true, '.', ':'};
    // Leading zeros may be missing, but the text has to be used up completely, so a time after the
    // date is refused. The day must also exist: 2024 has a 29 February, 2026 has none.
    const ParseCase cases[] = {
        {"4.2.2026", 2026y / February / 4d},
        {"29.02.2024", 2024y / February / 29d},
        {"29.02.2026", std::nullopt},
        {"31.04.2026", std::nullopt},
        {"04.13.2026", std::nullopt},
        {"2026-12-04", std::nullopt},
        {"04.12.2026 10:00", std::nullopt},
        {"04.12.", std::nullopt},
        {"04..2026", std::nullopt},
        {"a4.12.2026", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseShortDate(c.text, dmy), c.expected);
    }
    // Two-digit years change century between 49 and 50: 49 is read as 2049, 50 as 1950.
    EXPECT_EQ(ParseShortDate("01.01.49", twoDigits), 2049y / January / 1d);
    EXPECT_EQ(ParseShortDate("01.01.50", twoDigits), 1950y / January / 1d);
}

}  // namespace
}  // namespace vnt
