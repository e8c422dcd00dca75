// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/adminpipe/AdminArguments.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "common/AsciiText.h"
#include "common/RangeCheck.h"
#include "wire/DecimalText.h"
#include "wire/SettingTable.h"

namespace vnt {

// Converts the arguments of admin commands to numbers and flags, and flags back to text. NumberOr
// and FlagOr answer unreadable text with the caller's fallback, while ParseBooleanFlag, DefaultOf
// and CheckedMode throw.
int32_t NumberOr(std::string_view argument, int32_t fallback) {
    return ParseDecimal(argument).value_or(fallback);
}

bool FlagOr(std::string_view argument, bool fallback) {
    std::optional<int32_t> value = ParseDecimal(argument);
    // "2" gives true and "0" false; only text that is no number gives the fallback.
    return value ? *value != 0 : fallback;
}

bool ParseBooleanFlag(std::string_view text) {
    if (text == "1" || EqualsIgnoreAsciiCase(text, "true")) return true;
    if (text == "0" || EqualsIgnoreAsciiCase(text, "false")) return false;
    throw std::invalid_argument("'" + std::string(text) + "' is not a valid Boolean value");
}

int32_t DefaultOf(const AdminRequest& request) {
    // Compares with setter keywords only, so a getter's request ends in the logic_error below.
    for (const Setting& setting : Settings())
        if (setting.setter == request.keyword) return setting.fallback;
    throw std::logic_error(std::string(request.keyword) + " sets no setting of the table");
}

int32_t CheckedMode(int32_t value) {
    // A readable number such as 7 does not fall back to a default; it throws here.
    CheckRange(value, 0, 2);
    return value;
}

const char* BoolText(bool value) {
    return value ? "1" : "0";
}

}  // namespace vnt
