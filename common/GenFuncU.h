#pragma once
// Small helpers for version numbers, splitting IDs, and dates.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vnt {

using TWordsAr = std::vector<std::string>;

// "8.0.118" -> 8000118 with 3 digits per group; 0 when the padded text is not an int32, and for
// group widths outside 1..255.
int32_t VersionToInt(int digits, std::string_view text);
// 8000020 -> "8.0.20"; empty for values <= 0.
std::string IntToVersion(int32_t value);
// Parts between delimiters, last part first, empty parts dropped.
TWordsAr SplitFromRight(std::string_view text, std::string_view delimiters);
// Every "%20" becomes a blank.
std::string DecodeSpaces(std::string_view text);
// Calendar days between the two dates, never negative.
int DaysBetween(std::chrono::year_month_day a, std::chrono::year_month_day b);
// 1-based position of pattern in text[first..last], ignoring ASCII case, skipping matches that
// follow three backslashes; 0 when none counts.
int PosFrom(std::string_view text, std::string_view pattern, int first, int last);

}  // namespace vnt
