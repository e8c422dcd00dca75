// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 <-> UTF-16, including malformed input.
#include <gtest/gtest.h>

#include "common/Utf.h"

namespace vnt {
namespace {

// Pins down the conversions between UTF-8 and UTF-16, the byte order helpers and IsValidUtf8 with
// tables of literal input and expected output. Valid text must survive both directions, while
// malformed input must not fail but turn into U+FFFD, one for each bad byte or unpaired unit. The
// validity test reuses several of the malformed sequences, so that the checker and the decoder
// cannot disagree on them.
struct UtfCase {
    std::string name;
    std::string utf8;
    std::u16string utf16;
};

TEST(Utf, ValidTextConvertsBothWays) {
    const UtfCase cases[] = {
        {"empty", "", u""},
        {"ASCII with NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"three bytes", "\xE2\x82\xAC\xE4\xB8\xAD", u"\u20AC\u4E2D"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    }
}

TEST(Utf, EachBadUtf8ByteBecomesAReplacementCharacter) {
    // A cut sequence is not merged into one replacement: E2 82 before "z" gives two, and the "z"
    // survives. The literal after \xFF is split because a hex escape would otherwise swallow the
    // "b" as another digit.
    const UtfCase cases[] = {
        {"lone lead byte", "a\xC3", u"a\uFFFD"},
        {"stray continuation", "\x80z", u"\uFFFDz"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid byte",
         "a\xFF"
         "b",
         u"a\uFFFDb"},
        {"cut sequence", "\xE2\x82z", u"\uFFFD\uFFFDz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    }
}

TEST(Utf, UnpairedSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(u"x\xDC00"), "x\xEF\xBF\xBD");
    // A low unit before a high one is no pair, so both are replaced separately.
    EXPECT_EQ(Utf16ToUtf8(u"\xDC00\xD800"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf, Utf16BytesInBothByteOrders) {
    EXPECT_EQ(Utf16UnitsToBytes(u"A\u20AC", false), std::string("A\0\xAC\x20", 4));
    EXPECT_EQ(Utf16UnitsToBytes(u"A\u20AC", true), std::string("\0A\x20\xAC", 4));
    EXPECT_EQ(Utf16BytesToUnits(std::string("A\0\xAC\x20", 4), false), u"A\u20AC");
    // Three bytes make one unit, 00 41, and a leftover 20; the odd byte becomes U+FFFD instead of
    // being dropped.
    EXPECT_EQ(Utf16BytesToUnits(std::string("\0A\x20", 3), true), u"A\uFFFD");
}

TEST(Utf, Utf8ValidityIsTheSameRuleAsTheDecoder) {
    const struct {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"ASCII with NUL", std::string("a\0b", 3), true},
        {"every length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"lone continuation byte", "a\x80", false},
        {"cut sequence at the end", "\xE2\x82", false},
        {"overlong form", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"Latin-1 byte", "J\xFCrgen", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidUtf8(c.text), c.valid);
    }
}

}  // namespace
}  // namespace vnt
