// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/TextScrambler.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "common/Base64Text.h"
#include "common/Utf.h"

namespace vnt {

namespace {

// The key characters cycle over the whole length: position j uses key[j mod k].
std::u16string XorWithKey(std::u16string_view text, std::u16string_view key) {
    std::u16string out(text.size(), u'\0');
    for (size_t j = 0; j < text.size(); ++j) out[j] = text[j] ^ key[j % key.size()];
    return out;
}

// A short text is padded to the key length with filler that combines the text's first
// character with the remaining key characters.
std::u16string ScrambledBody(std::u16string_view s, std::u16string_view key) {
    std::u16string body = XorWithKey(s, key);
    for (size_t i = s.size(); i < key.size(); ++i) body.push_back(s.front() ^ key[i]);
    return body;
}

// A whole decimal integer with an optional sign; nullopt for anything else, also on overflow.
std::optional<long long> ParseDecimal(std::u16string_view digits) {
    const bool negative = !digits.empty() && digits.front() == u'-';
    if (!digits.empty() && (digits.front() == u'-' || digits.front() == u'+')) {
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    long long value = 0;
    for (const char16_t c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
        if (value > (std::numeric_limits<int32_t>::max() - (c - u'0')) / 10) return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

// The character count stored in the trailer: the last character's code says how many decimal
// digits precede it.
long long TrailerCount(std::u16string_view data) {
    const size_t digitCount = data.back();
    if (digitCount > 255) throw ScrambleError("scrambled text: trailer character out of range");
    if (digitCount > data.size() - 1) throw ScrambleError("scrambled text: trailer too short");
    const auto count = ParseDecimal(data.substr(data.size() - 1 - digitCount, digitCount));
    if (!count) throw ScrambleError("scrambled text: character count is not a number");
    if (*count > static_cast<long long>(data.size())) {
        throw ScrambleError("scrambled text: character count exceeds the data");
    }
    return *count;
}

}  // namespace

std::string ScrambleText(std::string_view text, std::string_view key) {
    if (text.empty() || key.empty()) return {};
    const std::u16string s = Utf8ToUtf16(Base64EncodeText(text));
    std::u16string scrambled = ScrambledBody(s, Utf8ToUtf16(key));
    const std::string digits = std::to_string(s.size());
    scrambled.append(digits.begin(), digits.end());
    scrambled.push_back(static_cast<char16_t>(digits.size()));
    return Utf16ToUtf8(scrambled);
}

std::string UnscrambleText(std::string_view data, std::string_view key) {
    if (data.empty() || key.empty()) return {};
    const std::u16string units = Utf8ToUtf16(data);
    const long long count = TrailerCount(units);
    if (count <= 0) return {};
    const std::u16string plain =
        XorWithKey(std::u16string_view(units).substr(0, count), Utf8ToUtf16(key));
    return Base64DecodeText(Utf16ToUtf8(plain));
}

}  // namespace vnt
