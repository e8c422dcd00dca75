/*
 * Keeps the fixed table of server values with their admin messages, and turns the text a user
 * gives for a value into the spelling that is sent. A caller finds an entry with FindSetting, or
 * walks the list from Settings(), and passes the entry and the raw text to NormalizedSettingValue.
 * The entry's kind selects the check made there, and a rejected value is reported by a thrown
 * AdminError. The table is constant, so pointers and references into it stay valid until the
 * program's statics are destroyed.
 */
#include "tools/adminlib/SettingTable.h"

#include <algorithm>

#include "adminsocket/AdminError.h"
#include "adminsocket/DecimalText.h"
#include "common/AsciiText.h"

namespace vnt {
namespace {

// The initializers are positional: name, getter, reply prefix, setter, kind, restarts, secret. The
// two flags default to false, so "pass" has to spell out false for restarts in order to reach
// secret. Read-only rows have an empty setter. The words can't be derived from the name:
// "sameusers" is set with "sameusers:" and "version" is read with "getver".
const std::vector<Setting> kSettings = {
    {"port", "getport", "getport:", "setport:", SettingKind::Number, true},
    {"udpport", "getudpport", "getudpport:", "setudpport:", SettingKind::Number},
    {"file", "getfile", "getfile:", "setfile:", SettingKind::Text},
    {"filemode", "getfilemode", "getfilemode:", "setfilemode:", SettingKind::Mode},
    {"fileupdate", "getfileupdate", "getfileupdate:", "setfileupdate:", SettingKind::Flag},
    {"dobackup", "getdobackup", "getdobackup:", "setdobackup:", SettingKind::Flag},
    {"backupcount", "getbackupcount", "getbackupcount:", "setbackupcount:", SettingKind::Number},
    {"pass", "getpass", "getpass:", "setpass:", SettingKind::Text, false, true},
    {"passmode", "getpassmode", "getpassmode:", "setpassmode:", SettingKind::Mode},
    {"defwrite", "getdefwrite", "getdefwrite:", "setdefwrite:", SettingKind::Flag},
    {"defconfig", "getdefconfig", "getdefconfig:", "setdefconfig:", SettingKind::Flag},
    {"sameusers", "getsameusers", "getsameusers:", "sameusers:", SettingKind::Mode, true},
    {"logsize", "getlogsize", "getlogsize:", "setlogsize:", SettingKind::Number},
    {"dolog", "getdolog", "getdolog:", "setdolog:", SettingKind::Flag},
    {"dostats", "getdostats", "getdostats:", "setdostats:", SettingKind::Flag},
    {"version", "getver", "getver:", "", SettingKind::ReadOnly},
    {"running", "getrunning", "", "", SettingKind::ReadOnly},
    {"tcpok", "gettcpok", "gettcpok:", "", SettingKind::ReadOnly},
    {"ip", "getip", "getip:", "", SettingKind::ReadOnly},
    {"logpath", "getlogpath", "getlogpath:", "", SettingKind::ReadOnly},
    {"configpath", "getconfigpath", "getconfigpath:", "", SettingKind::ReadOnly},
    {"filestatus", "getfilestats", "getfilestats:", "", SettingKind::ReadOnly},
};

// A secret's value is not shown.
AdminError BadValue(const Setting& setting, std::string_view value, const char* expected) {
    // The value "7" for dolog gives "invalid value '7' for dolog: expected 1 or 0"; for a secret
    // the quoted part is left out.
    const std::string shown = setting.secret ? "" : " '" + std::string(value) + "'";
    return AdminError(
        AdminFailure::Usage,
        "invalid value" + shown + " for " + std::string(setting.name) + ": expected " + expected);
}

// Reduces the accepted words to "1" or "0", so "Yes" and "ON" are both sent as "1". An empty value
// matches no word and throws.
std::string FlagValue(const Setting& setting, std::string_view value) {
    for (const char* yes : {"1", "true", "yes", "on"})
        if (EqualsIgnoreAsciiCase(value, yes)) return "1";
    for (const char* no : {"0", "false", "no", "off"})
        if (EqualsIgnoreAsciiCase(value, no)) return "0";
    throw BadValue(setting, value, "1 or 0");
}

}  // namespace

const std::vector<Setting>& Settings() {
    return kSettings;
}

const Setting* FindSetting(std::string_view name) {
    auto found = std::find_if(kSettings.begin(), kSettings.end(),
                              [&](const Setting& setting) { return setting.name == name; });
    // The match is exact, including case. The pointer refers into the table, so the caller must
    // not delete it and must test it for null.
    return found == kSettings.end() ? nullptr : &*found;
}

std::string NormalizedSettingValue(const Setting& setting, std::string_view value) {
    switch (setting.kind) {
        case SettingKind::Number:
            if (!ParseDecimal(value)) throw BadValue(setting, value, "a whole number");
            // Printing the parsed number instead of passing the input on gives each number a
            // single spelling.
            return std::to_string(*ParseDecimal(value));
        case SettingKind::Mode: {
            std::optional<int32_t> mode = ParseDecimal(value);
            // The test for a missing number must come first, because the other two dereference it.
            // "3" parses but is still refused.
            if (!mode || *mode < 0 || *mode > 2) throw BadValue(setting, value, "0, 1 or 2");
            return std::to_string(*mode);
        }
        case SettingKind::Flag:
            return FlagValue(setting, value);
        case SettingKind::Text:
            // The server refuses them: config.ini could not hold them.
            if (HasControlCharacter(value))
                throw BadValue(setting, value, "text without control characters");
            return std::string(value);
        case SettingKind::ReadOnly:
            break;
    }
    // Only a read-only kind gets here; the other cases have returned or thrown.
    throw AdminError(AdminFailure::Usage, std::string(setting.name) + " cannot be set");
}

}  // namespace vnt
