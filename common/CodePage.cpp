// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/CodePage.h"

#include <atomic>
#include <stdexcept>

#include "common/AsciiText.h"
#include "common/Utf.h"

namespace vnt {

namespace {

// Converts between UTF-16 text and single bytes through a table of 256 characters per code page.
// Decode indexes the table by byte, Encode searches it in the other direction, and the UTF-8
// variants add a UTF-16 step around these two. The tables start as Latin-1, where byte and
// character have the same value, and replace part of the upper half. One atomic pointer, shared by
// the whole process, selects the active page.
constexpr char16_t kNoCharacter = 0xFFFF;
constexpr char kSubstitute = '?';

std::array<char16_t, 256> Latin1Table() {
    std::array<char16_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<char16_t>(i);
    return table;
}

// Windows-1252 differs from ISO-8859-1 only in 0x80..0x9F. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same value, as
// Windows itself converts them.
std::array<char16_t, 256> Windows1252Table() {
    static constexpr char16_t k80To9F[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    auto table = Latin1Table();
    for (int i = 0; i < 32; ++i) table[0x80 + i] = k80To9F[i];
    return table;
}

std::array<char16_t, 256> AsciiTable() {
    auto table = Latin1Table();
    // Bytes from 0x80 up have no character in ASCII; Decode turns them into "?".
    for (int i = 0x80; i < 256; ++i) table[i] = kNoCharacter;
    return table;
}

const CodePage& Windows1252() {
    static const CodePage page("windows-1252", Windows1252Table());
    return page;
}

std::atomic<const CodePage*>& ActivePage() {
    // A function static is set up on first use, so the active page is available even to code that
    // runs during static initialization.
    static std::atomic<const CodePage*> active{&Windows1252()};
    return active;
}

}  // namespace

CodePage::CodePage(std::string name, const std::array<char16_t, 256>& table)
    : name_(std::move(name)), toUnicode_(table) {}

const CodePage& CodePage::ByName(std::string_view name) {
    static const CodePage latin1("iso-8859-1", Latin1Table());
    static const CodePage ascii("us-ascii", AsciiTable());
    // The name matches if it equals either the full name or the alias, ignoring ASCII case.
    const auto is = [name](std::string_view a, std::string_view b) {
        return EqualsIgnoreAsciiCase(name, a) || EqualsIgnoreAsciiCase(name, b);
    };
    if (is("windows-1252", "cp1252")) return Windows1252();
    if (is("iso-8859-1", "latin1")) return latin1;
    if (is("us-ascii", "ascii")) return ascii;
    throw std::invalid_argument("unknown code page: " + std::string(name));
}

const CodePage& CodePage::Active() {
    return *ActivePage().load();
}

void CodePage::SetActive(const CodePage& page) {
    // Only the address is kept, so the page must live as long as it can be active. The pages from
    // ByName are statics and meet this.
    ActivePage().store(&page);
}

std::string CodePage::Encode(std::u16string_view text) const {
    std::string bytes;
    bytes.reserve(text.size());
    for (const char16_t c : text) {
        // The quick case: the character's value is also its byte. In windows-1252 this holds for
        // "A" but not for U+0080, because byte 0x80 stands for the euro sign there.
        if (c < 256 && toUnicode_[c] == c) {
            bytes.push_back(static_cast<char>(c));
            continue;
        }
        char byte = kSubstitute;
        // Searching from 0x80 is enough, as the tables built here leave the lower half equal to
        // Latin-1. U+20AC is found at 0x80 in windows-1252; in us-ascii nothing matches and "?"
        // remains.
        for (int i = 0x80; i < 256; ++i) {
            // The second test keeps a U+FFFF in the text from matching a byte that is marked as
            // having no character.
            if (toUnicode_[i] == c && c != kNoCharacter) {
                byte = static_cast<char>(i);
                break;
            }
        }
        // One byte is written per UTF-16 unit, so a surrogate pair becomes two "?".
        bytes.push_back(byte);
    }
    return bytes;
}

std::u16string CodePage::Decode(std::string_view bytes) const {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const char16_t c = toUnicode_[static_cast<unsigned char>(b)];
        text.push_back(c == kNoCharacter ? kSubstitute : c);
    }
    return text;
}

std::string CodePage::EncodeUtf8(std::string_view utf8) const {
    return Encode(Utf8ToUtf16(utf8));
}

std::string CodePage::DecodeToUtf8(std::string_view bytes) const {
    return Utf16ToUtf8(Decode(bytes));
}

}  // namespace vnt
