// SPDX-License-Identifier: GPL-3.0-or-later
// Keyed scrambling: the exact body, filler and trailer layout every peer relies on, the errors
// for damaged data, and random round trips.
#include <gtest/gtest.h>

#include <random>

#include "common/Base64Text.h"
#include "common/CodePage.h"
#include "common/PipeKey.h"
#include "common/TextScrambler.h"

namespace vnt {
namespace {

// Checks ScrambleText and UnscrambleText against a layout that the test computes for itself.
// ExpectLayout takes the output of Base64EncodeText and the key and derives each body character,
// so an encoder and decoder that drift together still fail here, although they would pass a plain
// round trip. Scrambled data is the body, then the Base64 length in decimal digits, then one
// character whose code is the number of those digits. Later tests build on this by changing single
// body characters or by attaching hand-made trailers to an 18-character body.
struct LayoutCase {
    std::string name;
    std::string text;
    size_t base64Length;  // n
    std::string trailer;
};

// Checks every body character against its definition: the Base64 text combined with the key,
// and past its end filler made from the first Base64 character.
void ExpectLayout(const std::string& scrambled, const std::string& s, const std::string& key,
                  const std::string& trailer) {
    // The body is at least as long as the key, so short texts do not shorten it: 4 Base64
    // characters under an 18-character key leave positions 5 to 18 as filler.
    const size_t bodyLength = std::max(s.size(), key.size());
    ASSERT_EQ(scrambled.size(), bodyLength + trailer.size());
    EXPECT_EQ(scrambled.substr(bodyLength), trailer);
    for (size_t j = 0; j < bodyLength; ++j) {
        // The key repeats when the Base64 text is longer. The filler branch needs no modulo,
        // because it is reached only when the key is the longer one and j stays below its size.
        const char expected = j < s.size() ? s[j] ^ key[j % key.size()] : s[0] ^ key[j];
        ASSERT_EQ(scrambled[j], expected) << "body position " << j + 1;
        ASSERT_LT(static_cast<unsigned char>(scrambled[j]), 128u);
    }
}

TEST(Scramble, BodyFillerAndTrailerFollowTheLayout) {
    // Sizes sit around the steps of Base64 padding: 12 bytes give 16 characters, 13 give 20. With
    // 100 bytes, 34 groups make 136 characters and one CRLF makes 138, which needs three count
    // digits. The non-ASCII text is 5 bytes of UTF-8 but expects 4 characters, so it must be
    // encoded as code page bytes; 5 bytes would give 8.
    const LayoutCase cases[] = {
        {"one character", "a", 4, std::string("4\x01")},
        {"10 bytes", std::string(10, 'k'), 16, std::string("16\x02")},
        {"12 bytes", std::string(12, 'k'), 16, std::string("16\x02")},
        {"13 bytes", std::string(13, 'k'), 20, std::string("20\x02")},
        {"15 bytes", std::string(15, 'k'), 20, std::string("20\x02")},
        {"57 bytes", std::string(57, 'k'), 78, std::string("78\x02")},
        {"100 characters", std::string(100, 'k'), 138, std::string("138\x03")},
        {"non-ASCII", "\xC3\xA4\xE2\x82\xAC", 4, std::string("4\x01")},
    };
    const std::string key = PipeKey();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string s = Base64EncodeText(c.text);
        ASSERT_EQ(s.size(), c.base64Length);
        const std::string scrambled = ScrambleText(c.text, key);
        ExpectLayout(scrambled, s, key, c.trailer);
        EXPECT_EQ(UnscrambleText(scrambled, key), c.text);
    }
}

TEST(Scramble, FiftySevenBytesGiveSeventyEightCharacters) {
    // 57 bytes fill one 76-character line exactly, and the line end is still written and counted
    // although nothing follows it.
    const std::string s = Base64EncodeText(std::string(57, 'k'));
    ASSERT_EQ(s.size(), 78u);
    EXPECT_EQ(s.substr(76), "\r\n");
}

TEST(Scramble, EmptyTextOrKeyGivesEmpty) {
    EXPECT_EQ(ScrambleText("", PipeKey()), "");
    EXPECT_EQ(ScrambleText("text", ""), "");
    EXPECT_EQ(UnscrambleText("", PipeKey()), "");
    EXPECT_EQ(UnscrambleText(ScrambleText("text", PipeKey()), ""), "");
}

TEST(Scramble, FillerIsIgnoredButTheCountedCharactersMatter) {
    const std::string key = PipeKey();
    const std::string scrambled = ScrambleText("abc", key);  // n = 4, filler at 5..18
    for (size_t filler = 4; filler < 18; ++filler) {
        std::string changed = scrambled;
        // The mask leaves the top bit alone, so the changed character stays below 128 and the data
        // stays valid ASCII.
        changed[filler] ^= 0x15;
        EXPECT_EQ(UnscrambleText(changed, key), "abc") << "filler position " << filler + 1;
    }
    for (size_t counted = 0; counted < 4; ++counted) {
        std::string changed = scrambled;
        // Combining with the key twice cancels out, so the flipped bit lands in the Base64
        // character itself: "YWJj" becomes "XWJj" at position 1, which still decodes but to other
        // text.
        changed[counted] ^= 0x01;
        EXPECT_NE(UnscrambleText(changed, key), "abc") << "position " << counted + 1;
    }
}

TEST(Scramble, ADifferentKeyDoesNotRestoreTheText) {
    const std::string scrambled = ScrambleText("password", PipeKey());
    // An exception would fail this test too: a wrong key of the same length has to yield some
    // other text here.
    EXPECT_NE(UnscrambleText(scrambled, "ABCDEFGHIJKLMNOPQR"), "password");
}

TEST(Scramble, CountBelowOneGivesEmpty) {
    const std::string body(18, 'x');
    // A count that parses but is below one gives an empty result, unlike the unparsable counts
    // further down, which throw. In the second line the sign takes up one of the two count
    // characters.
    EXPECT_EQ(UnscrambleText(body + "0\x01", PipeKey()), "");
    EXPECT_EQ(UnscrambleText(body + "-5\x02", PipeKey()), "");
}

struct DamageCase {
    std::string name;
    std::string data;
};

TEST(Scramble, DamagedTrailersRaiseScrambleError) {
    // Cuts off the two trailer characters "4\x01", leaving the 18-character body for the hand-made
    // trailers.
    const std::string body = ScrambleText("a", PipeKey()).substr(0, 18);
    // The bytes C4 80 are U+0100, the first code above 255. The zero digit count is built with
    // std::string(1, '\0') because a literal would end at the NUL. The last case has 11 digits,
    // matching its 0x0B, so the value itself is what fails.
    const DamageCase cases[] = {
        {"last character above 255", body + "4\xC4\x80"},
        {"count is not a number", body + "4x\x02"},
        {"count has blanks", body + " 4\x02"},
        {"count exceeds the data", body + "99\x02"},
        {"more count digits than characters", "4\x09"},
        {"no count digits", body + std::string(1, '\0')},
        {"count overflows", body + "99999999999\x0B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(UnscrambleText(c.data, PipeKey()), ScrambleError);
    }
}

// Random texts within the code page (Latin-1 letters, controls and code 0 included) with the
// shared key and with random keys of other lengths.
TEST(Scramble, RandomTextsRoundTrip) {
    // The fixed seed repeats the same sequence on each run, so a failing round number can be
    // reproduced.
    std::mt19937 random(42);
    for (int round = 0; round < 400; ++round) {
        std::string bytes(random() % 200, '\0');
        for (char& b : bytes) b = static_cast<char>(random() % 256);
        // Starting from code page bytes keeps the text representable; arbitrary Unicode would come
        // back with question marks and break the comparison.
        const std::string text = CodePage::Active().DecodeToUtf8(bytes);
        // Lengths run from 1 to 40, never 0, since an empty key gives an empty result. The
        // characters are printable ASCII, codes 33 to 126.
        std::string key(1 + random() % 40, '\0');
        for (char& k : key) k = static_cast<char>(33 + random() % 94);
        SCOPED_TRACE(round);
        ASSERT_EQ(UnscrambleText(ScrambleText(text, PipeKey()), PipeKey()), text);
        ASSERT_EQ(UnscrambleText(ScrambleText(text, key), key), text);
    }
}

TEST(Scramble, CharactersOutsideTheCodePageComeBackAsQuestionMarks) {
    // Six UTF-8 bytes but two characters, hence two question marks: replacement is per character,
    // not per byte.
    EXPECT_EQ(UnscrambleText(ScrambleText("\xE4\xB8\xAD\xE6\x96\x87", PipeKey()), PipeKey()), "??");
}

}  // namespace
}  // namespace vnt
