// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/registry/ClientText.h"

#include <algorithm>

#include "common/AsciiText.h"

namespace vnt {

// Compares IDs byte by byte with ASCII letters lowered, a shorter ID sorting before a longer one
// it begins, and cuts UTF-8 text by counting the bytes that start a character.
int CompareIDs(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(AsciiLower(a[i]));
        const auto y = static_cast<unsigned char>(AsciiLower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string CutToChars(std::string_view text, size_t limit) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        // Stops at the start of character limit + 1, so continuation bytes stay with their
        // character: a limit of 1 keeps both bytes of a leading é.
        if (startsCharacter && chars++ == limit) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

}  // namespace vnt
