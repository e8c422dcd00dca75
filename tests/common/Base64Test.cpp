// SPDX-License-Identifier: GPL-3.0-or-later
// Base64 text coding: RFC 4648 vectors, the 76-character line rule, lenient decoding, and the
// code page the text passes through.
#include <gtest/gtest.h>

#include <random>

#include "common/Base64.h"
#include "common/Base64Text.h"
#include "common/CodePage.h"

namespace vnt {
namespace {

// Switches the process code page for one test and back to the default afterwards.
struct ActiveCodePage {
    explicit ActiveCodePage(std::string_view name) { CodePage::SetActive(CodePage::ByName(name)); }
    ~ActiveCodePage() { CodePage::SetActive(CodePage::ByName("windows-1252")); }
};

struct Vector {
    std::string text;
    std::string base64;
};

TEST(Base64, EncodesAndDecodesTheRfc4648Vectors) {
    const Vector vectors[] = {{"", ""},
                              {"f", "Zg=="},
                              {"fo", "Zm8="},
                              {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="},
                              {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.text);
        EXPECT_EQ(Base64EncodeText(v.text), v.base64);
        EXPECT_EQ(Base64DecodeText(v.base64), v.text);
    }
}

TEST(Base64, BreaksLinesAfterEvery76CharactersIncludingTheLast) {
    for (const size_t bytes : {0u, 1u, 56u, 57u, 58u, 113u, 114u, 115u, 200u}) {
        SCOPED_TRACE(bytes);
        const std::string encoded = Base64EncodeText(std::string(bytes, 'x'));
        const size_t chars = (bytes + 2) / 3 * 4;
        EXPECT_EQ(encoded.size(), chars + 2 * (chars / 76));
        for (size_t line = 1; line <= chars / 76; ++line) {
            EXPECT_EQ(encoded.substr(line * 78 - 2, 2), "\r\n");
        }
        const bool endsWithBreak = encoded.size() >= 2 && encoded.ends_with("\r\n");
        EXPECT_EQ(endsWithBreak, chars > 0 && chars % 76 == 0);
        EXPECT_EQ(Base64DecodeText(encoded), std::string(bytes, 'x'));
    }
}

TEST(Base64, DecodingSkipsWhatIsNotInTheAlphabet) {
    const Vector cases[] = {
        {"foobar", "Zm9v\r\nYmFy"}, {"foobar", " Zm9v YmFy "},
        {"foobar", "\"Zm9vYmFy\""}, {"foobar", "Zm\t9v\x01Y\xC3\xA9mFy"},
        {"fooba", "Zm9vYmE"},  // truncated: three characters give two bytes
        {"foob", "Zm9vYg"},    // two characters give one byte
        {"foo", "Zm9vY"},      // a single character determines no byte
        {"ffo", "Zg==Zm8="},   // "=" ends a group early, decoding goes on
        {"fo", "Zm8=\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base64);
        EXPECT_EQ(Base64DecodeText(c.base64), c.text);
    }
}

TEST(Base64, TextPassesThroughTheActiveCodePage) {
    // "é" is byte 0xE9 and "€" byte 0x80 in Windows-1252; CJK has no byte there.
    EXPECT_EQ(Base64EncodeText("\xC3\xA9"), "6Q==");
    EXPECT_EQ(Base64EncodeText("\xE2\x82\xAC"), "gA==");
    EXPECT_EQ(Base64DecodeText("gA=="), "\xE2\x82\xAC");
    EXPECT_EQ(Base64DecodeText(Base64EncodeText("a\xE4\xB8\xAD"
                                                "b")),
              "a?b");

    const ActiveCodePage latin1("iso-8859-1");
    EXPECT_EQ(Base64EncodeText("\xE2\x82\xAC"), Base64EncodeText("?"));
    EXPECT_EQ(Base64DecodeText("gA=="), "\xC2\x80");
}

// Any text the code page can hold, non-ASCII Latin-1 characters and code 0 included.
TEST(Base64, RandomTextsOfTheCodePageRoundTrip) {
    std::mt19937 random(1252);
    for (int round = 0; round < 300; ++round) {
        std::string bytes(random() % 300, '\0');
        for (char& b : bytes) b = static_cast<char>(random() % 256);
        const std::string text = CodePage::Active().DecodeToUtf8(bytes);
        SCOPED_TRACE(round);
        ASSERT_EQ(Base64DecodeText(Base64EncodeText(text)), text);
    }
}

TEST(Base64, StrictDecodingRejectsAnythingButCleanBase64) {
    EXPECT_EQ(DecodeBase64Strict("Zm9vYmE="), "fooba");
    EXPECT_EQ(DecodeBase64Strict(""), "");
    for (const std::string bad : {"Zm9vYmE", "Zm9v\r\nYmFy", "Zm9vY===", "Zm=v", "Zm9v YmF"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DecodeBase64Strict(bad).has_value());
    }
    EXPECT_EQ(EncodeBase64(std::string(60, 'x'), false).find('\r'), std::string::npos);
}

}  // namespace
}  // namespace vnt
