// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Version numbers between their dotted text and their integer form.
#include <cstdint>
#include <string>
#include <string_view>

namespace vnt {

// "8.0.118" -> 8000118 with 3 digits per group; 0 when the padded text is not an int32, and for
// group widths outside 1..255.
int32_t VersionToInt(int digits, std::string_view text);
// 8000020 -> "8.0.20"; empty for values <= 0.
std::string IntToVersion(int32_t value);

}  // namespace vnt
