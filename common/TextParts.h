// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small text helpers: splitting IDs into parts, decoding blanks, searching a pattern.
#include <string>
#include <string_view>
#include <vector>

namespace vnt {

using WordList = std::vector<std::string>;

// Parts between delimiters, last part first, empty parts dropped.
WordList SplitFromRight(std::string_view text, std::string_view delimiters);
// Every "%20" becomes a blank.
std::string DecodeSpaces(std::string_view text);
// 1-based position of pattern in text[first..last], ignoring ASCII case, skipping matches that
// follow three backslashes; 0 when none counts.
int PosFrom(std::string_view text, std::string_view pattern, int first, int last);

}  // namespace vnt
