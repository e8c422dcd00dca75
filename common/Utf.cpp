// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Utf.h"

namespace vnt {

namespace {

// Converts text between UTF-8 and UTF-16 and between UTF-16 units and bytes. DecodeOne is the
// single judge of well-formed UTF-8: Utf8ToUtf16 and IsValidUtf8 both walk the text with it, one
// replacing what it rejects, the other stopping there. AppendUtf16 and AppendUtf8 write one code
// point each and check nothing, so their callers must hand them valid ones. Conversions never
// fail; damaged input shows up as U+FFFD in the result.
constexpr char32_t kReplacement = 0xFFFD;

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// Allowed range of the second byte for a lead byte, which rules out overlong forms,
// surrogates and code points above U+10FFFF.
void SecondByteRange(unsigned char lead, unsigned char& low, unsigned char& high) {
    // The limits follow from the smallest and largest code points allowed: E0 A0 80 is U+0800, ED
    // 9F BF is U+D7FF, F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF.
    low = 0x80;
    high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
}

int SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (InRange(lead, 0xC2, 0xDF)) return 2;
    if (InRange(lead, 0xE0, 0xEF)) return 3;
    if (InRange(lead, 0xF0, 0xF4)) return 4;
    // Continuation bytes (80 to BF), C0 and C1, which could only start overlong forms, and F5
    // upwards cannot begin a sequence.
    return 0;
}

// Decodes the sequence at utf8[pos]; returns its length, or 0 when it is malformed.
size_t DecodeOne(std::string_view utf8, size_t pos, char32_t& code) {
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    const int length = SequenceLength(lead);
    // Checked before any following byte is read, so a sequence cut off by the end of the text
    // counts as malformed.
    if (length == 0 || pos + length > utf8.size()) return 0;
    if (length == 1) {
        code = lead;
        return 1;
    }
    unsigned char low, high;
    SecondByteRange(lead, low, high);
    // The mask keeps the payload bits of the lead byte. For E2 82 AC the length is 3 and the mask
    // 0F: the code starts as 2, becomes 82 hex after the second byte and 20AC hex after the third.
    code = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(utf8[pos + i]);
        // Only the second byte has a range that depends on the lead; later ones may be anything
        // from 80 to BF.
        if (!InRange(c, i == 1 ? low : 0x80, i == 1 ? high : 0xBF)) return 0;
        code = (code << 6) | (c & 0x3F);
    }
    return length;
}

void AppendUtf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
        return;
    }
    // The 20 bits left after the subtraction are shared between two surrogates. U+1F600 leaves
    // F600 hex: the upper ten bits, 3D, give D83D and the lower ten, 200, give DE00.
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        // The lead byte takes the bits above the lowest six: U+00E9 becomes C3 A9. The longer
        // forms below repeat this with six bits per continuation byte.
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t code = 0;
        const size_t length = DecodeOne(utf8, pos, code);
        AppendUtf16(out, length == 0 ? kReplacement : code);
        // After a malformed sequence only one byte is skipped, so a good character behind it is
        // not lost: E2 82 41 gives U+FFFD, U+FFFD and "A".
        pos += length == 0 ? 1 : length;
    }
    return out;
}

bool IsValidUtf8(std::string_view utf8) {
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t code = 0;
        const size_t length = DecodeOne(utf8, pos, code);
        // An empty text never gets here and counts as valid.
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        // A high surrogate counts only with a low one right behind it; as the last unit it falls
        // through to the replacement.
        if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            // The low half has been used up together with the high one.
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string Utf16UnitsToBytes(std::u16string_view units, bool bigEndian) {
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        // The unit 20AC hex becomes 20 AC in big-endian order and AC 20 in little-endian order.
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

std::u16string Utf16BytesToUnits(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    // One extra place for the unit that stands for a trailing odd byte.
    units.reserve(bytes.size() / 2 + 1);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Read as unsigned, because a negative char would spread its sign bits over the other half
        // of the unit.
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(
            static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
    }
    if (bytes.size() % 2 != 0) units.push_back(static_cast<char16_t>(kReplacement));
    return units;
}

}  // namespace vnt
