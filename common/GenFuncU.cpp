/*
 * Converts between dotted version text and a single integer, and offers stand-alone helpers that
 * split text, decode blanks, count days and search. The public functions keep no shared state and
 * can be called in any order; they lean only on the two file-local helpers for number parsing and
 * the backslash test. The version conversions and the search answer unusable input with 0 or an
 * empty string.
 */
#include "common/GenFuncU.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/AsciiText.h"

namespace vnt {

namespace {

constexpr int kMaxGroupDigits = 255;
constexpr size_t kIntToVersionGroup = 3;

// Whole text as a decimal int32 with an optional sign.
std::optional<int32_t> ToInt32(std::string_view text) {
    // from_chars accepts a minus sign but no plus, so the plus is removed here. The minus check
    // then refuses "+-5", which would otherwise parse as -5.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

bool FollowsThreeBackslashes(std::string_view text, size_t index) {
    return index >= 3 && text.substr(index - 3, 3) == "\\\\\\";
}

}  // namespace

int32_t VersionToInt(int digits, std::string_view text) {
    // The group width comes from a byte in the protocol; wider groups would only waste memory.
    if (digits < 1 || digits > kMaxGroupDigits) return 0;
    std::string padded(text);
    // Going from the right, the groups behind each dot are already padded, so the remainder
    // concerns only the group next to it. With 3 digits "8.0.118" becomes "8.0118"; the next dot
    // has 4 digits behind it, remainder 1, so two zeros go in: "8000118".
    for (size_t p = padded.size(); p-- > 0;) {
        if (padded[p] != '.') continue;
        const size_t remainder = (padded.size() - p - 1) % static_cast<size_t>(digits);
        padded.erase(p, 1);
        if (remainder > 0) padded.insert(p, digits - remainder, '0');
    }
    return ToInt32(padded).value_or(0);
}

std::string IntToVersion(int32_t value) {
    if (value <= 0) return {};
    const std::string decimal = std::to_string(value);
    // The first group takes the leftover digits: 8000020 has 7 digits, so it is "8", followed by
    // "000" shown as "0" and "020" shown as "20".
    size_t groupEnd = decimal.size() % kIntToVersionGroup;
    if (groupEnd == 0) groupEnd = kIntToVersionGroup;
    std::string version = decimal.substr(0, groupEnd);
    for (; groupEnd < decimal.size(); groupEnd += kIntToVersionGroup) {
        const std::string_view group = std::string_view(decimal).substr(groupEnd, 3);
        const size_t firstNonZero = group.find_first_not_of('0');
        version += '.';
        version += firstNonZero == std::string_view::npos ? "0" : group.substr(firstNonZero);
    }
    return version;
}

TWordsAr SplitFromRight(std::string_view text, std::string_view delimiters) {
    TWordsAr parts;
    for (size_t p = text.size(); p-- > 0;) {
        if (delimiters.find(text[p]) == std::string_view::npos) continue;
        // The text is cut at each delimiter found, so a part ends where the previous cut was;
        // neighbouring or trailing delimiters leave nothing here.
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

int DaysBetween(std::chrono::year_month_day a, std::chrono::year_month_day b) {
    const auto days = (std::chrono::sys_days(b) - std::chrono::sys_days(a)).count();
    return static_cast<int>(days < 0 ? -days : days);
}

int PosFrom(std::string_view text, std::string_view pattern, int first, int last) {
    if (first < 1 || last < first) return 0;
    // The bound limits where a match may start; the match itself may run past last.
    const size_t lastIndex = std::min<size_t>(static_cast<size_t>(last), text.size());
    for (size_t i = static_cast<size_t>(first) - 1; i < lastIndex; ++i) {
        if (!EqualsIgnoreAsciiCase(text.substr(i, pattern.size()), pattern)) continue;
        if (!FollowsThreeBackslashes(text, i)) return static_cast<int>(i + 1);
    }
    return 0;
}

}  // namespace vnt
