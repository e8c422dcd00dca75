// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <stdexcept>

#include "server/adminpipe/AdminArguments.h"

namespace vnt {
namespace {

// Pins how the text arguments of admin commands turn into values. NumberOr and FlagOr answer text
// they cannot read with the caller's fallback, while ParseBooleanFlag and CheckedMode throw, so a
// bad argument either still yields a value or stops the command.
TEST(AdminArgumentsTest, NumbersAreWholeDecimalIntegersElseTheFallback) {
    struct Case {
        const char* argument;
        int32_t expected;
    } cases[] = {
        {"0", 0},           {"42", 42},  {"-3", -3}, {"+7", 7},   {"2147483647", 2147483647},
        {"2147483648", 99}, {"", 99},    {" 5", 99}, {"5 ", 99},  {"0x10", 99},
        {"1.5", 99},        {"abc", 99}, {"-", 99},  {"+-1", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // No case is the number 99, so 99 proves the fallback. "2147483648" is one past the
        // int32_t maximum and must not wrap.
        EXPECT_EQ(NumberOr(c.argument, 99), c.expected);
    }
}

TEST(AdminArgumentsTest, FlagsAreNonZeroNumbersElseTheFallback) {
    EXPECT_TRUE(FlagOr("1", false));
    EXPECT_TRUE(FlagOr("5", false));
    EXPECT_TRUE(FlagOr("-1", false));
    // The fallback is the opposite of the expected result, so only a parsed "0" can pass.
    EXPECT_FALSE(FlagOr("0", true));
    EXPECT_TRUE(FlagOr("true", true));
    EXPECT_FALSE(FlagOr("", false));
}

TEST(AdminArgumentsTest, BooleanFlagTakesDigitsAndWordsInAnyCase) {
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {{"1", true},    {"0", false},     {"true", true},  {"TRUE", true},
                 {"tRuE", true}, {"false", false}, {"False", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseBooleanFlag(c.text), c.expected);
    }
    // Unlike FlagOr, numbers other than 0 and 1 are refused here.
    for (const char* bad : {"", "2", "yes", "no", " 1", "truex", "-1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseBooleanFlag(bad), std::invalid_argument);
    }
}

TEST(AdminArgumentsTest, ModesOutsideZeroToTwoAreRangeErrors) {
    EXPECT_EQ(CheckedMode(0), 0);
    EXPECT_EQ(CheckedMode(2), 2);
    EXPECT_THROW(CheckedMode(3), std::out_of_range);
    EXPECT_THROW(CheckedMode(-1), std::out_of_range);
}

}  // namespace
}  // namespace vnt
