// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>

#include "server/registry/BlockListFile.h"

namespace vnt {
namespace {

using Ids = std::vector<std::string>;

// Checks the block list's text form in both directions. Parsing takes raw bytes, picks the coding
// from a byte order mark or else reads UTF-8, and returns the IDs as UTF-8 beside the numbers of
// the lines it could not decode. Formatting writes one fixed form, and the random lists at the end
// tie the two together.
TEST(ParseBlockListTest, ReadsEveryLineEndingAndEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
        Ids expected;
    };
    // Inputs with zero bytes pass their length, because a string built from a plain literal ends
    // at the first NUL. The UTF-16LE case is a 2-byte mark and four 2-byte units, hence 10.
    const Case cases[] = {
        {"CR LF", "WG\\PC\\Anna\r\nWG\\PC\\Bob\r\n", {"WG\\PC\\Anna", "WG\\PC\\Bob"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR", "a\rb\r", {"a", "b"}},
        {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"no final line end", "a\r\nb", {"a", "b"}},
        {"empty lines dropped", "\r\na\r\n\r\n\nb\r\n", {"a", "b"}},
        {"empty file", "", {}},
        {"UTF-8 BOM", "\xEF\xBB\xBFJ\xC3\xBCrgen\r\n", {"J\xC3\xBCrgen"}},
        {"UTF-16LE BOM",
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0\xFC\0",
                     10),
         {"a", "\xC3\xBC"}},
        {"UTF-16BE BOM", std::string("\xFE\xFF\0a\0\n\0b", 8), {"a", "b"}},
        {"UTF-8 without BOM", "G\xC3\xBCnter\n", {"G\xC3\xBCnter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedLines<std::string> parsed = ParseBlockList(c.bytes);
        EXPECT_EQ(parsed.items, c.expected);
        EXPECT_TRUE(parsed.damagedLines.empty());
    }
}

// A line that is not text in the file's coding is reported; the IDs around it stay blocked.
TEST(ParseBlockListTest, ReportsLinesThatDoNotDecodeAndKeepsTheOthers) {
    struct Case {
        const char* name;
        std::string bytes;
        Ids expected;
        // Line numbers start at 1 and count empty lines: in the last case two empty lines come
        // first, so the bad one is 3.
        std::vector<int> damaged;
    };
    const Case cases[] = {
        {"byte that is not UTF-8",
         "WG\\Anna\r\nWG\\B\xFFob\r\nWG\\Carl\r\n",
         {"WG\\Anna", "WG\\Carl"},
         {2}},
        {"cut UTF-8 sequence", "J\xC3\r\nBob\r\n", {"Bob"}, {1}},
        {"overlong form", "\xC0\xAF\nBob\n", {"Bob"}, {1}},
        {"UTF-8 BOM, bad line",
         "\xEF\xBB\xBF"
         "a\r\n\xFE\r\nb\r\n",
         {"a", "b"},
         {2}},
        {"UTF-16LE lone surrogate",
         std::string("\xFF\xFE"
                     "a\0\n\0\x00\xD8\n\0b\0",
                     12),
         {"a", "b"},
         {2}},
        {"UTF-16BE odd last byte", std::string("\xFE\xFF\0a\0\n\0", 7), {"a"}, {2}},
        {"empty lines count but are no damage", "\r\n\nx\xFF\r\nb\r\n", {"b"}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedLines<std::string> parsed = ParseBlockList(c.bytes);
        EXPECT_EQ(parsed.items, c.expected);
        EXPECT_EQ(parsed.damagedLines, c.damaged);
    }
}

TEST(FormatBlockListTest, WritesUtf8WithCrLfAfterEveryLine) {
    EXPECT_EQ(FormatBlockList({}), "");
    EXPECT_EQ(FormatBlockList({"WG\\A", "J\xC3\xBCrgen"}), "WG\\A\r\nJ\xC3\xBCrgen\r\n");
}

TEST(BlockListFileTest, RandomListsSurviveFormatAndParse) {
    std::mt19937 random(42);
    // The index below stops two short of the end, as the last two bytes form one character and
    // would not be valid UTF-8 if picked singly.
    const std::string alphabet = "abcXYZ\\ _-.\xC3\xA4";
    for (int round = 0; round < 200; ++round) {
        Ids ids(random() % 6);
        for (std::string& id : ids) {
            // At least one character, because parsing drops empty lines and an empty ID would not
            // come back.
            const size_t length = 1 + random() % 12;
            while (id.size() < length) id += alphabet[random() % (alphabet.size() - 2)];
        }
        ASSERT_EQ(ParseBlockList(FormatBlockList(ids)).items, ids);
    }
}

}  // namespace
}  // namespace vnt
