#pragma once
// The server values the admin tools read and change, by name: the admin messages that get and
// set each one, how its value is written, and whether a change restarts the servers (which
// saves the settings) or is followed by "reloadsettings" (which saves them). vntadmin looks
// them up by the names it offers; the desktop manager builds its setting commands from them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vnt {

enum class SettingKind {
    Number,    // a decimal integer
    Flag,      // 1/0 (also true/false, yes/no, on/off)
    Mode,      // 0, 1 or 2
    Text,      // any text without control characters
    ReadOnly,  // a state value; there is no setter
};

struct Setting {
    std::string_view name;
    std::string_view getter;       // the query message
    std::string_view replyPrefix;  // the reply's keyword with its ":" (empty: bare replies)
    std::string_view setter;       // "keyword:" to which the value is appended
    SettingKind kind;
    bool restarts = false;  // a change restarts the servers
    bool secret = false;    // never printed unless asked for by name
};

const std::vector<Setting>& Settings();
const Setting* FindSetting(std::string_view name);
// The value as the server takes it; throws AdminError(Usage) when it is not valid for the kind.
std::string NormalizedSettingValue(const Setting& setting, std::string_view value);

}  // namespace vnt
