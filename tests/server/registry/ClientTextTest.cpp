// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "server/registry/ClientText.h"

namespace vnt {
namespace {

// Runs tables of inputs through the ID comparison and the character-wise cut; Sign reduces a
// comparison result to -1, 0 or 1, so the tables fix the order of two IDs and not the magnitude
// returned.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(CompareIDsTest, OrdersIgnoringAsciiCase) {
    struct Case {
        std::string a, b;
        int expected;
    };
    const Case cases[] = {
        {"WG\\Anna", "wg\\ANNA", 0}, {"", "", 0},   {"", "a", -1},
        {"abc", "ABD", -1},          {"b", "A", 1}, {"ab", "a", 1},
        {"a\\b", "a_b", -1},          // '\' (92) sorts before '_' (95)
        {"\xC3\xA4", "\xC3\x84", 1},  // non-ASCII letters are not folded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        EXPECT_EQ(Sign(CompareIDs(c.a, c.b)), c.expected);
        // Swapping the arguments must flip the sign, and a row with 0 must stay 0 both ways.
        EXPECT_EQ(Sign(CompareIDs(c.b, c.a)), -c.expected);
    }
}

TEST(CutToCharsTest, CutsWholeCharacters) {
    struct Case {
        std::string text;
        // Counts characters, not bytes: a limit of 2 keeps "a" and the two-byte character after
        // it, three bytes in all.
        size_t limit;
        std::string expected;
    };
    const Case cases[] = {
        {"abcdef", 3, "abc"},
        {"abc", 3, "abc"},
        {"ab", 5, "ab"},
        {"", 0, ""},
        {"abc", 0, ""},
        {"a\xC3\xA4"
         "b",
         2, "a\xC3\xA4"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CutToChars(c.text, c.limit), c.expected);
    }
}

}  // namespace
}  // namespace vnt
