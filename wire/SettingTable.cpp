// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire/SettingTable.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "common/AsciiText.h"
#include "wire/AdminWords.h"
#include "wire/DecimalText.h"

namespace vnt {
namespace {

using enum SettingKind;
using enum SettingChange;
using enum UpdateRule;
using Id = SettingId;

// The manager's Update sends, in this order: password, password mode, file mode, file, update
// on start, statistics, TCP port, UDP port, backup count.
constexpr std::array kSettings = {
    Setting{Id::FileMode, "filemode", admin::kGetFileMode, admin::kSetFileMode, Mode, "File",
            "FileMode", 0, SavedByReload, false, Always, 3},
    Setting{Id::File, "file", admin::kGetFile, admin::kSetFile, Text, "File", "Location", 0,
            SavedByReload, false, IfChanged, 4},
    Setting{Id::DoBackup, "dobackup", admin::kGetDoBackup, admin::kSetDoBackup, Flag, "File",
            "DoBackup", 1, SavesAtOnce},
    // Set in config.ini only. Before BackupCount, whose setter rotates the backups by both.
    Setting{Id::KeepDaily, {}, {}, {}, Number, "File", "KeepDaily", 7, SavedByReload},
    Setting{Id::BackupCount, "backupcount", admin::kGetBackupCount, admin::kSetBackupCount, Number,
            "File", "BackupCount", 10, SavedByReload, false, Always, 9},
    Setting{Id::Port, "port", admin::kGetPort, admin::kSetPort, Number, "Network", "Port", 1026,
            Restarts, false, IfChanged, 7},
    Setting{Id::UdpPort, "udpport", admin::kGetUdpPort, admin::kSetUdpPort, Number, "Network",
            "UDPPort", 1037, SavesAtOnce, false, IfChanged, 8},
    Setting{Id::Password, "pass", admin::kGetPassword, admin::kSetPassword, Text, "Network",
            "Password", 0, SavedByReload, true, IfChanged, 1},
    Setting{Id::PassMode, "passmode", admin::kGetPassMode, admin::kSetPassMode, Mode, "Network",
            "PassMode", 0, SavedByReload, false, IfChanged, 2},
    Setting{Id::LogSize, "logsize", admin::kGetLogSize, admin::kSetLogSize, Number, "Logging",
            "MaxLogSize", 128, SavedByReload},
    Setting{Id::DoLog, "dolog", admin::kGetDoLog, admin::kSetDoLog, Flag, "Logging", "DoLog", 1,
            SavedByReload},
    Setting{Id::DefaultWrite, "defwrite", admin::kGetDefaultWrite, admin::kSetDefaultWrite, Flag,
            "Clients", "DefaultWriteAccess", 1, SavesAtOnce},
    Setting{Id::DefaultConfig, "defconfig", admin::kGetDefaultConfig, admin::kSetDefaultConfig,
            Flag, "Clients", "DefaultConfigAccess", 1, SavesAtOnce},
    Setting{Id::FileUpdate, "fileupdate", admin::kGetFileUpdate, admin::kSetFileUpdate, Flag,
            "Clients", "UpdateFileOnStartOnly", 0, SavesAtOnce, false, Always, 5},
    Setting{Id::SameUsers, "sameusers", admin::kGetSameUsers, admin::kSetSameUsers, Mode, "Clients",
            "SameUsers", 2, Restarts},
    Setting{Id::DoStats, "dostats", admin::kGetDoStats, admin::kSetDoStats, Flag, "Clients",
            "DoStats", 1, SavedByReload, false, Always, 6},
    Setting{Id::Version, "version", admin::kGetVersion, {}, ReadOnly},
    Setting{Id::Running,
            "running",
            admin::kGetRunning,
            {},
            ReadOnly,
            {},
            {},
            0,
            None,
            false,
            Never,
            0,
            true},
    Setting{Id::TcpOk, "tcpok", admin::kGetTcpOk, {}, ReadOnly},
    Setting{Id::Addresses, "ip", admin::kGetAddresses, {}, ReadOnly},
    Setting{Id::LogPath, "logpath", admin::kGetLogPath, {}, ReadOnly},
    Setting{Id::ConfigPath, "configpath", admin::kGetConfigPath, {}, ReadOnly},
    Setting{Id::FileStatus, "filestatus", admin::kGetFileStatus, {}, ReadOnly},
};

// A secret's value is not shown.
std::invalid_argument BadValue(const Setting& setting, std::string_view value,
                               const char* expected) {
    // The value "abc" for port reads "invalid value 'abc' for port: expected a whole number"; for
    // a secret row the quoted part drops out and the rest stays the same.
    const std::string shown = setting.secret ? "" : " '" + std::string(value) + "'";
    return std::invalid_argument("invalid value" + shown + " for " + std::string(setting.name) +
                                 ": expected " + expected);
}

// Compares text, not numbers: "Yes" and "ON" become "1", while "2", "01" and an empty value throw.
std::string FlagValue(const Setting& setting, std::string_view value) {
    for (const char* yes : {"1", "true", "yes", "on"})
        if (EqualsIgnoreAsciiCase(value, yes)) return "1";
    for (const char* no : {"0", "false", "no", "off"})
        if (EqualsIgnoreAsciiCase(value, no)) return "0";
    throw BadValue(setting, value, "1 or 0");
}

}  // namespace

// The span views the constant table, so it stays valid for the whole run, as do the pointers and
// references that FindSetting and SettingOf return into it.
std::span<const Setting> Settings() {
    return kSettings;
}

const Setting* FindSetting(std::string_view name) {
    // KeepDaily has an empty name, so without this test an empty name would find that row and
    // offer a setting the admin channel has no messages for.
    if (name.empty()) return nullptr;
    // The match is exact, case included: "port" finds the row, "Port" does not.
    auto found = std::ranges::find(kSettings, name, &Setting::name);
    return found == kSettings.end() ? nullptr : &*found;
}

bool IsOffered(const Setting& setting) {
    // KeepDaily is the one row without a getter.
    return !setting.getter.empty();
}

const Setting& SettingOf(SettingId id) {
    // The result of the search is used without comparing it with the end, so every SettingId needs
    // a row. A new enumerator without one would make this read past the table.
    return *std::ranges::find(kSettings, id, &Setting::id);
}

std::string ReplyPrefix(const Setting& setting) {
    // Port gives "getport:". Running gives an empty prefix because its reply is the bare word, and
    // since every message starts with an empty prefix, callers need to look at bareReply before
    // matching. The row should also be one that IsOffered accepts, as an empty getter would give
    // just ":".
    return setting.bareReply ? std::string() : admin::Reply(setting.getter, "");
}

std::string SetMessage(const Setting& setting, std::string_view value) {
    // The setter already ends in ":", so port and "1026" give "setport:1026". The value goes in as
    // it is; checking it is the work of NormalizedSettingValue. A row with an empty setter, a
    // state value or KeepDaily, would yield the value alone with no keyword.
    return std::string(setting.setter) + std::string(value);
}

bool IsStored(const Setting& setting) {
    // The key decides, not the getter: KeepDaily is stored but not offered, and Version is offered
    // but not stored.
    return !setting.key.empty();
}

// Brings different spellings of a value to one form, so that equal values are equal as text. The
// rule depends on the row's kind alone, not on whether the row has a setter.
std::string NormalizedSettingValue(const Setting& setting, std::string_view value) {
    switch (setting.kind) {
        case Number:
            if (!ParseDecimal(value)) throw BadValue(setting, value, "a whole number");
            // Printing the parsed number drops a plus sign and leading zeros: "+007" becomes "7".
            // The range is that of int32_t.
            return std::to_string(*ParseDecimal(value));
        case Mode: {
            std::optional<int32_t> mode = ParseDecimal(value);
            // "02" passes and becomes "2"; "3" and "-1" parse but are refused here. The test for
            // no value has to come first, because *mode may be read only when there is one.
            if (!mode || *mode < 0 || *mode > 2) throw BadValue(setting, value, "0, 1 or 2");
            return std::to_string(*mode);
        }
        case Flag:
            return FlagValue(setting, value);
        case Text:
            // The server refuses them: config.ini could not hold them.
            if (HasControlCharacter(value))
                throw BadValue(setting, value, "text without control characters");
            // Text is passed on unchanged, with its case and any spaces at the ends.
            return std::string(value);
        case ReadOnly:
            // Leaves the switch for the throw below it, so a state value is refused whatever the
            // text is.
            break;
    }
    throw std::invalid_argument(std::string(setting.name) + " cannot be set");
}

}  // namespace vnt
