// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How admin commands read their argument. Numbers are decimal integers; a setter given
// something else takes its documented default. Booleans are numbers (non-zero is true), except
// the flag of "block:", which also takes the words true and false.
#include <cstdint>
#include <string_view>

#include "server/adminpipe/AdminCommand.h"

namespace vnt {

int32_t NumberOr(std::string_view argument, int32_t fallback);
bool FlagOr(std::string_view argument, bool fallback);
// "1", "0", "true" or "false" in any case; throws std::invalid_argument for anything else.
bool ParseBooleanFlag(std::string_view text);
// Throws std::out_of_range unless 0 <= value <= 2 (the three-valued settings).
int32_t CheckedMode(int32_t value);
// The default of the setting whose setter the request is (wire/SettingTable.h): what a setter
// given no number takes.
int32_t DefaultOf(const AdminRequest& request);
const char* BoolText(bool value);

}  // namespace vnt
