// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/TextParts.h"

#include <algorithm>

#include "common/AsciiText.h"

namespace vnt {

namespace {

// Splits, decodes and searches short texts, byte by byte and without state. Positions in PosFrom
// are 1-based outside and 0-based inside, which leaves 0 free to mean "not found".
bool FollowsThreeBackslashes(std::string_view text, size_t index) {
    return index >= 3 && text.substr(index - 3, 3) == "\\\\\\";
}

}  // namespace

WordList SplitFromRight(std::string_view text, std::string_view delimiters) {
    WordList parts;
    // Each delimiter found cuts the text off at its place, so the piece behind it runs to the
    // current end. "a-b--c" split at "-" gives "c", "b", "a"; between the two dashes the piece is
    // empty and is skipped.
    for (size_t p = text.size(); p-- > 0;) {
        if (delimiters.find(text[p]) == std::string_view::npos) continue;
        if (p + 1 < text.size()) parts.emplace_back(text.substr(p + 1));
        text = text.substr(0, p);
    }
    if (!text.empty()) parts.emplace_back(text);
    return parts;
}

std::string DecodeSpaces(std::string_view text) {
    constexpr std::string_view kEncodedBlank = "%20";
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        if (text.substr(pos, kEncodedBlank.size()) == kEncodedBlank) {
            decoded += ' ';
            pos += kEncodedBlank.size();
        } else {
            decoded += text[pos++];
        }
    }
    return decoded;
}

int PosFrom(std::string_view text, std::string_view pattern, int first, int last) {
    if (first < 1 || last < first) return 0;
    const size_t lastIndex = std::min<size_t>(static_cast<size_t>(last), text.size());
    // `last` limits where a match may start, not where it ends.
    for (size_t i = static_cast<size_t>(first) - 1; i < lastIndex; ++i) {
        if (!EqualsIgnoreAsciiCase(text.substr(i, pattern.size()), pattern)) continue;
        // A match that does not count only moves the search on by one character.
        if (!FollowsThreeBackslashes(text, i)) return static_cast<int>(i + 1);
    }
    return 0;
}

}  // namespace vnt
