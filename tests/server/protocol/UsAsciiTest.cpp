// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "server/protocol/UsAscii.h"

namespace vnt {
namespace {

// Pins both directions of the US-ASCII conversion with tables of input and expected output.
// Decoding replaces byte by byte, so the two-byte ü becomes two question marks, while 0x7F and an
// embedded NUL pass unchanged.
TEST(UsAsciiTest, DecodingTurnsEveryHighByteIntoAQuestionMark) {
    struct Case {
        std::string bytes, expected;
    };
    const Case cases[] = {
        {"REGISTER 8.1.0 PC WG Anna", "REGISTER 8.1.0 PC WG Anna"},
        {"J\xC3\xBCrgen", "J??rgen"},
        {"\xFF\x80\x7F", "??\x7F"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(DecodeUsAscii(c.bytes), c.expected);
    }
}

// Encoding counts characters, not bytes: the three-byte euro sign before a 5 gives "?5", and a
// four-byte sequence gives one mark.
TEST(UsAsciiTest, EncodingSendsOneQuestionMarkPerCharacter) {
    struct Case {
        std::string utf8, expected;
    };
    const Case cases[] = {
        {"WG\\PC\\Anna", "WG\\PC\\Anna"},
        {"J\xC3\xBCrgen", "J?rgen"},
        {"\xE2\x82\xAC"
         "5",
         "?5"},
        {"\xF0\x9F\x98\x80", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(EncodeUsAscii(c.utf8), c.expected);
    }
}

}  // namespace
}  // namespace vnt
