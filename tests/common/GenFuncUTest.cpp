// Version numbers, splitting from the right, "%20" decoding, day counts and PosFrom.
#include <gtest/gtest.h>

#include "common/GenFuncU.h"

namespace vnt {
namespace {

using namespace std::chrono;

// Checks small helpers for text and numbers, mostly with tables of inputs and expected results.
// VersionToInt and IntToVersion are tested alone and then as a pair, where a version has to
// survive the way to an integer and back. The other tests cover splitting, "%20" decoding, day
// counts and a bounded search, with the edge cases next to the ordinary rows.
struct VersionCase {
    std::string text;
    int32_t value;
};

TEST(VersionToInt, PadsGroupsToThreeDigitsAndGivesZeroForNonIntegers) {
    // Groups after the first are filled with zeros: "8.0.20" is 8, 000, 020. A longer group takes
    // six places, so "1.2345" is 1, 002345. By the same rule "8.0.1234" would be 8000001234, which
    // int32_t cannot hold, and the result is 0. Empty groups are dropped, as "8..5" shows.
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
    // Compared as integers, 8001000 is greater than 8000999, so a higher middle group outweighs
    // the largest last one.
    EXPECT_TRUE(VersionToInt(3, "8.1.0") > VersionToInt(3, "8.0.999"));
}

TEST(VersionToInt, OtherGroupWidths) {
    // With width 2 the groups are 1, 02 and 03. A width of 0 leaves no place for digits and gives
    // 0.
    EXPECT_EQ(VersionToInt(2, "1.2.3"), 10203);
    EXPECT_EQ(VersionToInt(1, "1.2.3"), 123);
    EXPECT_EQ(VersionToInt(0, "1.2.3"), 0);
}

TEST(IntToVersion, GroupsThreeDigitsFromTheRight) {
    // The table is read the other way round here: the value goes in and the text is expected. Zero
    // and negative numbers have no version text.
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
    // The first group starts at 1 because a leading zero would be lost in the integer. The largest
    // value, 999999999, still fits into int32_t.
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

struct SplitCase {
    std::string text;
    std::string delimiters;
    TWordsAr parts;
};

TEST(SplitFromRight, GivesPartsLastFirstWithoutEmptyOnes) {
    // The delimiters are a set of single characters, so "/\\" splits at either of them. A text
    // made of delimiters alone gives no parts.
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

TEST(DecodeSpaces, ReplacesOnlyPercentTwenty) {
    // Decoding is a single pass: in "%2020" the first three characters become a space and the
    // remaining "20" is kept.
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

struct DaysCase {
    year_month_day a, b;
    int days;
};

TEST(DaysBetween, CountsCalendarDaysInEitherOrder) {
    // A span from one 1 January to the next takes its length from the starting year: 365 days from
    // 2023, 366 from 2024.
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

struct PosCase {
    std::string text, pattern;
    // Positions count from 1, and 0 means that nothing was found.
    int first, last, position;
};

TEST(PosFrom, FindsCaseInsensitiveMatchesNotAfterThreeBackslashes) {
    // In the fourth row the characters are a, b, three backslashes, ";" at 6, c and ";" at 8, so 6
    // is skipped and 8 returned. The end may lie beyond the text, as 99 does, but a start of 0 or
    // a start after the end finds nothing.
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
