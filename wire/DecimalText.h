// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers as the admin channel writes them: decimal integers without padding, an optional sign.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vnt {

// The value of text when it is a whole 32-bit decimal integer; nothing otherwise (also for
// blanks, other characters and values out of range).
std::optional<int32_t> ParseDecimal(std::string_view text);
// The same for 64-bit values (figures clients report, such as the seconds they saved).
std::optional<int64_t> ParseDecimal64(std::string_view text);

}  // namespace vnt
