// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The server's settings and state values in one table: for each its name, the admin messages
// that get and set it, how its value is written, where config.ini keeps it and its default,
// what a change does on the server, whether it is secret, and where the manager's Update sends
// it. The server loads, saves, gets and sets its settings by this table; vntadmin offers its
// names; the manager detects and sends its changes by it. Rows stand in config.ini's order.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vnt {

enum class SettingId {
    FileMode,
    File,
    DoBackup,
    KeepDaily,
    BackupCount,
    Port,
    UdpPort,
    Password,
    PassMode,
    LogSize,
    DoLog,
    DefaultWrite,
    DefaultConfig,
    FileUpdate,
    SameUsers,
    DoStats,
    // State values: reported, never stored or set.
    Version,
    Running,
    TcpOk,
    Addresses,
    LogPath,
    ConfigPath,
    FileStatus,
};

enum class SettingKind {
    Number,    // a decimal integer
    Flag,      // 1/0 (vntadmin also takes true/false, yes/no, on/off)
    Mode,      // 0, 1 or 2
    Text,      // any text without control characters
    ReadOnly,  // a state value; there is no setter
};

// What the server does when a setter changes the value.
enum class SettingChange {
    None,           // a state value
    SavedByReload,  // nothing at once; the "reloadsettings" that follows saves it
    SavesAtOnce,    // saves config.ini at once
    Restarts,       // saves and restarts the servers
};

// When the manager's Update sends the setting.
enum class UpdateRule {
    Never,
    Always,     // every Update sends it
    IfChanged,  // only when the edited value differs from the one last received
};

struct Setting {
    SettingId id;
    std::string_view name;    // vntadmin's name; empty for a setting kept in config.ini only
    std::string_view getter;  // the query message; its reply repeats it before ":" (or empty)
    std::string_view setter;  // "keyword:" to which the value is appended; empty: read-only
    SettingKind kind;
    std::string_view section = {};  // config.ini; empty for state values
    std::string_view key = {};
    int fallback = 0;  // the default of a Number, Flag or Mode
    SettingChange change = SettingChange::None;
    bool secret = false;  // never printed unless asked for by name
    UpdateRule update = UpdateRule::Never;
    int updateOrder = 0;     // the place in the manager's Update batch (1 goes first)
    bool bareReply = false;  // the reply is a bare word ("start" or "stop")
};

std::span<const Setting> Settings();
// The row vntadmin offers under the name; nothing for an unknown one.
const Setting* FindSetting(std::string_view name);
// Whether the admin channel reads the row (a getter); false for config.ini-only settings.
bool IsOffered(const Setting& setting);
const Setting& SettingOf(SettingId id);
// The reply's keyword with its ":"; empty for bare replies.
std::string ReplyPrefix(const Setting& setting);
// The setter message for the value.
std::string SetMessage(const Setting& setting, std::string_view value);
// Whether config.ini keeps it (false for the state values).
bool IsStored(const Setting& setting);
// The value as the server takes it; throws std::invalid_argument, with a message for the user,
// when it is not valid for the kind.
std::string NormalizedSettingValue(const Setting& setting, std::string_view value);

}  // namespace vnt
