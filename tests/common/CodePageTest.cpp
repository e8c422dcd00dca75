// SPDX-License-Identifier: GPL-3.0-or-later
// Single-byte code pages: the Windows-1252 table checked against the C library's converter,
// substitution of characters a code page lacks, and lookup by name.
#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>

#include "common/CodePage.h"

namespace vnt {
namespace {

// The character glibc assigns to one byte of a code page, if it assigns one.
std::optional<char16_t> ByteThroughIconv(const char* codePage, unsigned char byte) {
    // iconv_open takes the target first and the source second. Naming the byte order in "UTF-16LE"
    // keeps a byte order mark out of the output, which would otherwise be counted as a character.
    const iconv_t converter = ::iconv_open("UTF-16LE", codePage);
    // The error value is -1 cast to the handle type, not a null pointer.
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    // iconv moves both pointers and counts both lengths down, so outLeft tells afterwards how much
    // was written.
    const size_t result = ::iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(converter);
    // Of the 4 bytes of room, 2 must be left, which means exactly one UTF-16 unit was written.
    if (result == static_cast<size_t>(-1) || outLeft != 2) return std::nullopt;
    // Putting the low byte first by hand works on a host of either byte order. For byte 0x80 the
    // output is AC 20, giving 0x20AC.
    return static_cast<char16_t>(out[0] | (out[1] << 8));
}

TEST(CodePage, Windows1252MatchesTheStandardTable) {
    const CodePage& page = CodePage::ByName("windows-1252");
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const char16_t decoded = page.Decode(std::string(1, static_cast<char>(byte)))[0];
        const auto reference = ByteThroughIconv("CP1252", static_cast<unsigned char>(byte));
        // The bytes the table leaves undefined stand for the control character of that value.
        EXPECT_EQ(decoded, reference.value_or(static_cast<char16_t>(byte)));
        // Encoding has to lead back to the same byte, so no two bytes may share a character.
        EXPECT_EQ(page.Encode(std::u16string(1, decoded)), std::string(1, static_cast<char>(byte)));
    }
    // These five are checked again without iconv, so the result does not depend on what the
    // library says about them.
    for (const int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        EXPECT_EQ(page.Decode(std::string(1, static_cast<char>(undefined)))[0], undefined);
    }
}

struct EncodeCase {
    std::string page;
    std::u16string text;
    std::string bytes;
};

TEST(CodePage, CharactersThePageLacksBecomeQuestionMarks) {
    // U+0080 shows the difference between the pages: in windows-1252 byte 0x80 is taken by the
    // euro sign, so the character becomes "?", while iso-8859-1 keeps it as 0x80.
    const EncodeCase cases[] = {
        {"windows-1252", u"A\u20AC\u00E9\u0178", "A\x80\xE9\x9F"},
        {"windows-1252", u"\u4E2D\u0100\u0080", "???"},
        {"iso-8859-1", u"\u00E9\u0080\u00FF", "\xE9\x80\xFF"},
        {"iso-8859-1", u"\u20AC\u4E2D", "??"},
        {"us-ascii", u"Az~\u007F", "Az~\x7F"},
        {"us-ascii", u"\u00E9\u20AC", "??"},
        {"windows-1252", u"\U0001F600", "??"},  // each half of a surrogate pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page + " " + c.bytes);
        EXPECT_EQ(CodePage::ByName(c.page).Encode(c.text), c.bytes);
    }
}

TEST(CodePage, AsciiDecodesHighBytesAsQuestionMarks) {
    EXPECT_EQ(CodePage::ByName("us-ascii").DecodeToUtf8("a\xE9z"), "a?z");
    EXPECT_EQ(CodePage::ByName("iso-8859-1").DecodeToUtf8("a\xE9z"), "a\xC3\xA9z");
}

TEST(CodePage, Utf8ConvenienceConvertsBothWays) {
    const CodePage& page = CodePage::ByName("cp1252");
    EXPECT_EQ(page.EncodeUtf8("\xE2\x82\xAC\xC3\xA4"), "\x80\xE4");
    EXPECT_EQ(page.DecodeToUtf8("\x80\xE4"), "\xE2\x82\xAC\xC3\xA4");
    // A zero byte is ordinary text and must not end the conversion, hence the explicit length.
    EXPECT_EQ(page.EncodeUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(CodePage, NamesAndAliasesInAnyCase) {
    const std::pair<std::string, std::string> names[] = {
        {"windows-1252", "windows-1252"},
        {"CP1252", "windows-1252"},
        {"Windows-1252", "windows-1252"},
        {"ISO-8859-1", "iso-8859-1"},
        {"latin1", "iso-8859-1"},
        {"US-ASCII", "us-ascii"},
        {"ascii", "us-ascii"},
    };
    for (const auto& [name, canonical] : names) {
        SCOPED_TRACE(name);
        // Whatever alias was asked for, the page reports its one canonical name.
        EXPECT_EQ(CodePage::ByName(name).Name(), canonical);
    }
    EXPECT_THROW(CodePage::ByName("utf-8"), std::invalid_argument);
    // Looking pages up must not switch the active one.
    EXPECT_EQ(CodePage::Active().Name(), "windows-1252");
}

}  // namespace
}  // namespace vnt
