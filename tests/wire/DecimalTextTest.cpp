// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as the admin channel writes them.
#include <gtest/gtest.h>

#include <cstdint>

#include "wire/DecimalText.h"

namespace vnt {
namespace {

// One sign is allowed, but digits must follow it and nothing may follow them. "99999999999" is
// refused as too large rather than wrapped or cut.
TEST(DecimalTextTest, AcceptsOnlyWholeDecimalIntegers) {
    EXPECT_EQ(ParseDecimal("1026"), 1026);
    EXPECT_EQ(ParseDecimal("-5"), -5);
    EXPECT_EQ(ParseDecimal("+5"), 5);
    for (const char* bad : {"", "+", "-", "+-1", "--1", "1a", " 1", "1 ", "0x1", "99999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseDecimal(bad));
    }
}

TEST(DecimalTextTest, SixtyFourBitValuesFollowTheSameRules) {
    EXPECT_EQ(ParseDecimal64("99999999999"), 99999999999);
    // The largest 64-bit value passes, while the one above it, 9223372036854775808, is refused
    // below.
    EXPECT_EQ(ParseDecimal64("+9223372036854775807"), INT64_MAX);
    for (const char* bad : {"", "+-1", "1a", " 1", "9223372036854775808"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseDecimal64(bad));
    }
}

}  // namespace
}  // namespace vnt
