// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/AsciiText.h"

#include <algorithm>

namespace vnt {

namespace {

// Compares, trims and checks text byte by byte with fixed ASCII rules. Both trimming functions
// pass their own test to TrimWhere, which narrows the view from each end and copies nothing, so
// the result points into the caller's text.
template <typename Pred>
std::string_view TrimWhere(std::string_view text, Pred drop) {
    while (!text.empty() && drop(text.front())) text.remove_prefix(1);
    while (!text.empty() && drop(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal takes no end for b and would read past a
    // shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

std::string_view TrimControls(std::string_view text) {
    // Without the cast, a byte such as 0xE9 is negative where char is signed and would be trimmed
    // as a control character.
    return TrimWhere(text, [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

std::string_view TrimBlanks(std::string_view text) {
    return TrimWhere(text, [](char c) { return c == ' ' || c == '\t'; });
}

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto code = static_cast<unsigned char>(c);
        return code < 32 || code == 127;
    });
}

}  // namespace vnt
