// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting from the right, "%20" decoding and PosFrom.
#include <gtest/gtest.h>

#include "common/TextParts.h"

namespace vnt {
namespace {

// Runs three small text helpers over tables of input and expected result; the helpers share no
// state. Positions in the PosFrom table count from 1, and 0 means that nothing was found.
struct SplitCase {
    std::string text;
    std::string delimiters;
    WordList parts;
};

// Each character of the delimiters splits by itself, so "/\\" cuts "a/b\\c" twice. Neighbouring or
// outer delimiters add no empty part.
TEST(SplitFromRight, GivesPartsLastFirstWithoutEmptyOnes) {
    const SplitCase cases[] = {
        {"WORKGROUP\\PC1\\anna", "\\", {"anna", "PC1", "WORKGROUP"}},
        {"\\anna", "\\", {"anna"}},
        {"WG\\\\anna", "\\", {"anna", "WG"}},
        {"anna\\", "\\", {"anna"}},
        {"anna", "\\", {"anna"}},
        {"", "\\", {}},
        {"\\\\", "\\", {}},
        {"a/b\\c", "/\\", {"c", "b", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitFromRight(c.text, c.delimiters), c.parts);
    }
}

// Replaced text is not looked at again: "%2020" becomes a blank and "20", and "%%20" keeps its
// first percent sign.
TEST(DecodeSpaces, ReplacesOnlyPercentTwenty) {
    const std::pair<std::string, std::string> cases[] = {
        {"John%20Smith", "John Smith"},
        {"%20%20", "  "},
        {"%2", "%2"},
        {"%2020", " 20"},
        {"%%20", "% "},
        {"a%21b", "a%21b"},
    };
    for (const auto& [text, decoded] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DecodeSpaces(text), decoded);
    }
}

struct PosCase {
    std::string text, pattern;
    int first, last, position;
};

// In the fourth case the semicolons stand at 6 and 8; three backslashes precede the first, so 8 is
// the answer. The last position may lie beyond the text, but a start of 0 or a start after the end
// finds nothing.
TEST(PosFrom, FindsCaseInsensitiveMatchesNotAfterThreeBackslashes) {
    const PosCase cases[] = {
        {"a;b", ";", 1, 3, 2},
        {"ab\\;c", ";", 1, 99, 4},        // one backslash counts
        {"ab\\\\;c", ";", 1, 99, 5},      // two backslashes count
        {"ab\\\\\\;c;d", ";", 1, 99, 8},  // three are skipped, the next one counts
        {"ab\\\\\\;c", ";", 1, 99, 0},
        {"\\\\;", ";", 1, 3, 3},  // positions up to 3 always count
        {"x=HTTP://proxy", "http", 1, 14, 3},
        {"a;b;c", ";", 3, 5, 4},
        {"a;b;c", ";", 1, 1, 0},
        {"a;b", ";", 0, 3, 0},
        {"a;b", ";", 3, 2, 0},
        {"abc", "bcd", 1, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PosFrom(c.text, c.pattern, c.first, c.last), c.position);
    }
}

}  // namespace
}  // namespace vnt
