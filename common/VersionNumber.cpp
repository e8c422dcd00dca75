// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/VersionNumber.h"

#include <charconv>
#include <optional>

namespace vnt {

namespace {

// Converts between dotted version text and one integer in which each group after the first fills a
// fixed number of decimal digits. VersionToInt takes that width from its caller, while
// IntToVersion assumes three, so a value makes the round trip only with width 3.
constexpr int kMaxGroupDigits = 255;
constexpr size_t kIntToVersionGroup = 3;

// Whole text as a decimal int32 with an optional sign.
std::optional<int32_t> ToInt32(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // from_chars accepts a minus but no plus, so the plus is removed by hand; without this
        // check "+-5" would pass as -5.
        if (text.starts_with('-')) return std::nullopt;
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int32_t VersionToInt(int digits, std::string_view text) {
    // The group width comes from a byte in the protocol; wider groups would only waste memory.
    if (digits < 1 || digits > kMaxGroupDigits) return 0;
    std::string padded(text);
    for (size_t p = padded.size(); p-- > 0;) {
        if (padded[p] != '.') continue;
        // Going from right to left, everything behind the dot is already padded, so the remainder
        // concerns this group alone. "8.0.118" with width 3 becomes "8.0118" and then, with two
        // zeros put before the 0, "8000118".
        const size_t remainder = (padded.size() - p - 1) % static_cast<size_t>(digits);
        padded.erase(p, 1);
        if (remainder > 0) padded.insert(p, digits - remainder, '0');
    }
    return ToInt32(padded).value_or(0);
}

std::string IntToVersion(int32_t value) {
    if (value <= 0) return {};
    const std::string decimal = std::to_string(value);
    // The first group takes the digits left over: 8000118 has seven, so it is "8", followed by
    // "000" and "118", which give "8.0.118".
    size_t groupEnd = decimal.size() % kIntToVersionGroup;
    if (groupEnd == 0) groupEnd = kIntToVersionGroup;
    std::string version = decimal.substr(0, groupEnd);
    for (; groupEnd < decimal.size(); groupEnd += kIntToVersionGroup) {
        const std::string_view group = std::string_view(decimal).substr(groupEnd, 3);
        const size_t firstNonZero = group.find_first_not_of('0');
        version += '.';
        // Leading zeros are dropped, but a group of zeros alone must keep one.
        version += firstNonZero == std::string_view::npos ? "0" : group.substr(firstNonZero);
    }
    return version;
}

}  // namespace vnt
