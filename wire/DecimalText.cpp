// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire/DecimalText.h"

#include <charconv>

namespace vnt {
namespace {

// Reads a whole integer with std::from_chars, which accepts a minus but no plus, so one leading
// plus is removed first: "+5" gives 5, while "+-5" and "++5" give nothing.
template <typename Integer>
std::optional<Integer> ParseWhole(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    if (text.empty() || text.front() == '+') return std::nullopt;
    Integer value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12x" parses without an error but stops before the x; an out-of-range number reaches the end
    // but sets the error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int32_t> ParseDecimal(std::string_view text) {
    return ParseWhole<int32_t>(text);
}

std::optional<int64_t> ParseDecimal64(std::string_view text) {
    return ParseWhole<int64_t>(text);
}

}  // namespace vnt
