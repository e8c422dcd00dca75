// SPDX-License-Identifier: GPL-3.0-or-later
// Version numbers between dotted text and integers.
#include <gtest/gtest.h>

#include "common/VersionNumber.h"

namespace vnt {
namespace {

// Fixes the mapping between dotted version text and a single integer, in both directions.
// VersionToInt takes the group width first and joins the padded groups, so versions can be
// compared as numbers, and text it cannot represent gives 0. IntToVersion splits the number again
// in threes, and the last test feeds one into the other.
struct VersionCase {
    std::string text;
    int32_t value;
};

TEST(VersionToInt, PadsGroupsToThreeDigitsAndGivesZeroForNonIntegers) {
    // The long groups fit padding to the next multiple of three digits: "1.2345" becomes 1 and
    // 002345, while "8.0.1234" becomes 8000001234, too large for int32_t, hence 0. An empty group
    // adds no digits, so "8..5" is 8005.
    const VersionCase cases[] = {
        {"8.0.20", 8000020},
        {"8.0.118", 8000118},
        {"8.1.5", 8001005},
        {"8.0.11", 8000011},
        {"8.0.12", 8000012},
        {"8", 8},
        {"1.2345", 1002345},
        {"8.0.1234", 0},
        {"8.0.1000", 0},
        {"8.0.20.0", 0},
        {"abc", 0},
        {"", 0},
        {"8.x.1", 0},
        {"2.147.483.647", 2147483647},
        {"2.147.483.648", 0},
        {"8.", 8},
        {".5", 5},
        {"8..5", 8005},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VersionToInt(3, c.text), c.value);
    }
}

TEST(VersionToInt, ComparesAgainstAThresholdAsIntegers) {
    EXPECT_FALSE(VersionToInt(3, "8.0.11") > 8000011);
    EXPECT_TRUE(VersionToInt(3, "8.0.12") > 8000011);
    // 8001000 against 8000999: a higher minor number outranks the largest three-digit release.
    EXPECT_TRUE(VersionToInt(3, "8.1.0") > VersionToInt(3, "8.0.999"));
}

TEST(VersionToInt, OtherGroupWidths) {
    // Width 2 pads to 1, 02, 03 and so 10203.
    EXPECT_EQ(VersionToInt(2, "1.2.3"), 10203);
    EXPECT_EQ(VersionToInt(1, "1.2.3"), 123);
    EXPECT_EQ(VersionToInt(0, "1.2.3"), 0);
}

TEST(IntToVersion, GroupsThreeDigitsFromTheRight) {
    const VersionCase cases[] = {
        {"8.0.20", 8000020}, {"8.100.20", 8100020},         {"1.5", 1005}, {"15", 15},
        {"1.0.0", 1000000},  {"2.147.483.647", 2147483647}, {"", 0},       {"", -8000020},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntToVersion(c.value), c.text);
    }
}

TEST(IntToVersion, RestoresEveryThreeGroupVersion) {
    // The major number starts at 1 because leading zeros vanish in the integer: "0.1.5" is 1005
    // and would return as "1.5". The largest, 999999999, still fits int32_t.
    for (const int major : {1, 8, 42, 999}) {
        for (const int minor : {0, 1, 9, 10, 99, 100, 999}) {
            for (const int release : {0, 7, 20, 118, 999}) {
                const std::string text = std::to_string(major) + "." + std::to_string(minor) + "." +
                                         std::to_string(release);
                SCOPED_TRACE(text);
                EXPECT_EQ(IntToVersion(VersionToInt(3, text)), text);
            }
        }
    }
}

}  // namespace
}  // namespace vnt
