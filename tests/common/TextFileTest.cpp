// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-order marks select the coding of a text file and are kept when it is written back.
#include <gtest/gtest.h>

#include "common/TextFile.h"

namespace vnt {
namespace {

// Decodes byte strings with and without a byte-order mark, checks the text and the coding found,
// and encodes them again to get the same bytes back.
struct BomCase {
    std::string name;
    std::string bytes;
    TextEncoding encoding;
};

TEST(TextFile, ByteOrderMarkSelectsTheCodingAndIsKept) {
    const std::string text = "A\xE2\x82\xAC";  // "A€"
    // The UTF-16 strings need their length of 6, two bytes of mark and two units, because they
    // contain zero bytes.
    const BomCase cases[] = {
        {"plain UTF-8", text, TextEncoding::Utf8},
        {"UTF-8 mark", "\xEF\xBB\xBF" + text, TextEncoding::Utf8Bom},
        {"UTF-16LE",
         std::string("\xFF\xFE"
                     "A\0\xAC\x20",
                     6),
         TextEncoding::Utf16Le},
        {"UTF-16BE", std::string("\xFE\xFF\0A\x20\xAC", 6), TextEncoding::Utf16Be},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText decoded = DecodeText(c.bytes);
        EXPECT_EQ(decoded.utf8, text);
        EXPECT_EQ(decoded.encoding, c.encoding);
        EXPECT_EQ(EncodeText(decoded.utf8, decoded.encoding), c.bytes);
    }
}

TEST(TextFile, ShortOrPartialMarksAreText) {
    EXPECT_EQ(DecodeText("\xEF\xBB").encoding, TextEncoding::Utf8);
    EXPECT_EQ(DecodeText("").encoding, TextEncoding::Utf8);
    // The literal is split because "A" would otherwise be read as part of the hex escape. A single
    // byte is half a unit and becomes U+FFFD.
    EXPECT_EQ(DecodeText(std::string("\xFF\xFE"
                                     "A",
                                     3))
                  .utf8,
              "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vnt
