// config.ini of the service: one table of keys drives both loading and saving, in file order.
// What cannot be read is never weakened into a default that a save then writes: a key whose
// text is unusable keeps that text in the file, a password that cannot be decrypted keeps its
// stored form and admits nobody.
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "common/IniFile.h"
#include "common/RangeCheck.h"
#include "common/SecretBox.h"
#include "server/service/ConfigFile.h"
#include "server/service/VantorService.h"

namespace vnt {

enum class SettingKind { Integer, Boolean, Text };

using SettingValue = VantorService::SettingValue;

struct VantorService::SettingKey {
    const char* section;
    const char* key;
    SettingKind kind;
    int fallback;    // for Integer and Boolean
    bool zeroToTwo;  // a value outside 0..2 is a range error
    // How a load applies the value, and what a save writes.
    void (*apply)(VantorService&, const SettingValue&);
    SettingValue (*current)(const VantorService&);
};

namespace {

SettingValue Number(int value) {
    return {value, {}};
}
SettingValue Text(std::string value) {
    return {0, std::move(value)};
}

}  // namespace

// File order. File state goes through its setters; the ports go straight into the fields
// because StartServers binds them right after a load.
const std::vector<VantorService::SettingKey>& VantorService::SettingsTable() {
    using S = VantorService;
    using V = SettingValue;
    static const std::vector<SettingKey> table = {
        {"File", "FileMode", SettingKind::Integer, 0, true,
         [](S& s, const V& v) { s.phrases_.SetFileNetMode(v.number); },
         [](const S& s) { return Number(s.phrases_.FileNetMode()); }},
        {"File", "Location", SettingKind::Text, 0, false,
         [](S& s, const V& v) { s.phrases_.SetFileLocation(v.text); },
         [](const S& s) { return Text(s.phrases_.FileLocation()); }},
        {"File", "DoBackup", SettingKind::Boolean, 1, false,
         [](S& s, const V& v) { s.phrases_.SetBackupOn(v.number != 0); },
         [](const S& s) { return Number(s.phrases_.BackupOn()); }},
        // Before BackupCount, whose setter rotates the backups by both.
        {"File", "KeepDaily", SettingKind::Integer, 7, false,
         [](S& s, const V& v) { s.phrases_.SetKeepDaily(v.number); },
         [](const S& s) { return Number(s.phrases_.KeepDaily()); }},
        {"File", "BackupCount", SettingKind::Integer, 10, false,
         [](S& s, const V& v) { s.phrases_.SetBackupCount(v.number); },
         [](const S& s) { return Number(s.phrases_.BackupMaxCount()); }},
        {"Network", "Port", SettingKind::Integer, 1026, false,
         [](S& s, const V& v) { s.servPort_ = v.number; },
         [](const S& s) { return Number(s.servPort_); }},
        {"Network", "UDPPort", SettingKind::Integer, 1037, false,
         [](S& s, const V& v) { s.udpPort_ = v.number; },
         [](const S& s) { return Number(s.udpPort_); }},
        {"Network", "Password", SettingKind::Text, 0, false,
         [](S& s, const V& v) { s.ApplyStoredPassword(v.text); },
         [](const S& s) { return Text(s.StoredPassword()); }},
        {"Network", "PassMode", SettingKind::Integer, 0, true,
         [](S& s, const V& v) { s.SetPassMode(v.number); },
         [](const S& s) { return Number(s.PassMode()); }},
        {"Logging", "MaxLogSize", SettingKind::Integer, 128, false,
         [](S& s, const V& v) { s.log_.SetMaxLogSize(v.number); },
         [](const S& s) { return Number(s.log_.MaxLogSize()); }},
        {"Logging", "DoLog", SettingKind::Boolean, 1, false,
         [](S& s, const V& v) { s.log_.SetDoLog(v.number != 0); },
         [](const S& s) { return Number(s.log_.DoLog()); }},
        {"Clients", "DefaultWriteAccess", SettingKind::Boolean, 1, false,
         [](S& s, const V& v) { s.defaultWrite_ = v.number != 0; },
         [](const S& s) { return Number(s.defaultWrite_); }},
        {"Clients", "DefaultConfigAccess", SettingKind::Boolean, 1, false,
         [](S& s, const V& v) { s.defaultConfig_ = v.number != 0; },
         [](const S& s) { return Number(s.defaultConfig_); }},
        {"Clients", "UpdateFileOnStartOnly", SettingKind::Boolean, 0, false,
         [](S& s, const V& v) { s.onlyStartUpdate_ = v.number != 0; },
         [](const S& s) { return Number(s.onlyStartUpdate_); }},
        {"Clients", "SameUsers", SettingKind::Integer, 2, true,
         [](S& s, const V& v) { s.SetSameUsersRule(v.number); },
         [](const S& s) { return Number(s.sameUsers_); }},
        {"Clients", "DoStats", SettingKind::Boolean, 1, false,
         [](S& s, const V& v) { s.doStats_ = v.number != 0; },
         [](const S& s) { return Number(s.doStats_); }},
    };
    return table;
}

namespace {

constexpr std::string_view kReadError = "Error reading configuration file: ";

// One key as a load found it. `problem` says why text that is there cannot be used; the value
// is then the key's default.
struct ReadResult {
    SettingValue value;
    std::optional<std::string> problem;
};

ReadResult ReadValue(const IniFile& ini, const VantorService::SettingKey& key) {
    ReadResult read;
    const auto text = ini.ReadString(key.section, key.key);
    if (key.kind == SettingKind::Text) {
        read.value.text = text.value_or("");
        return read;
    }
    read.value.number = key.fallback;
    if (!text) return read;
    const auto number = ParseIniInteger(*text);
    if (!number) {
        read.problem = "\"" + *text + "\" is not a number";
    } else if (key.zeroToTwo && (*number < 0 || *number > 2)) {
        read.problem = RangeCheckError().what();
    } else {
        read.value.number = key.kind == SettingKind::Boolean ? *number != 0 : *number;
    }
    return read;
}

void WriteValue(IniFile& ini, const VantorService::SettingKey& key, const SettingValue& value) {
    switch (key.kind) {
        case SettingKind::Integer:
            ini.WriteInteger(key.section, key.key, value.number);
            break;
        case SettingKind::Boolean:
            ini.WriteBool(key.section, key.key, value.number != 0);
            break;
        case SettingKind::Text:
            ini.WriteString(key.section, key.key, value.text);
            break;
    }
}

}  // namespace

bool VantorService::LoadSettings() {
    const auto path = ConfigPath();
    WriteLog("Loading Settings: " + path.string());
    IniFile ini;
    try {
        ini = ReadConfigFile(path);
    } catch (const std::exception& e) {
        WriteLog(std::string(kReadError) + e.what(), LogKind::Error);
        return false;
    }
    settingsInForce_ = true;
    unreadKeys_.clear();
    try {
        for (const auto& key : SettingsTable()) {
            const ReadResult read = ReadValue(ini, key);
            key.apply(*this, read.value);
            if (!read.problem) continue;
            WriteLog(std::string(kReadError) + key.key + ": " + *read.problem, LogKind::Error);
            unreadKeys_.push_back({&key, key.current(*this)});
        }
        WriteLog("Settings loaded.");
    } catch (const std::exception& e) {
        WriteLog(std::string(kReadError) + e.what(), LogKind::Error);
    }
    return true;
}

void VantorService::ApplyStoredPassword(const std::string& stored) {
    const std::optional<std::string> password = Secrets().Unprotect(stored);
    {
        std::lock_guard guard(passwordLock_);
        password_ = password.value_or("");
        storedPassword_ = stored;
        passwordUnreadable_ = !password;
    }
    if (password) return;
    WriteLog(std::string(kReadError) + "the password cannot be decrypted", LogKind::Error);
    WriteLog(
        "Workstations cannot log in until a new password is set with the Client Manager "
        "or with \"vntadmin set pass\"",
        LogKind::Error);
}

// A protected password that nobody changed is written back as it was read (whether or not it
// could be decrypted); a new or clear-text one is protected afresh.
std::string VantorService::StoredPassword() const {
    std::string password;
    {
        std::lock_guard guard(passwordLock_);
        if (SecretBox::IsProtected(storedPassword_)) return storedPassword_;
        password = password_;
    }
    return password.empty() ? "" : Secrets().Protect(password);
}

// An unreadable key whose value nobody has changed since the load keeps its text in the file.
bool VantorService::KeepsFileText(const SettingKey& key, const SettingValue& value) const {
    return std::ranges::any_of(unreadKeys_, [&](const UnreadKey& unread) {
        return unread.key == &key && unread.inForce == value;
    });
}

void VantorService::SaveSettings() {
    const auto path = ConfigPath();
    WriteLog("Saving settings: " + path.string());
    try {
        // Starting from the file as it is keeps keys of other programs and the text of keys
        // that could not be read, and refuses to replace a file that exists but cannot be read.
        IniFile ini = ReadConfigFile(path);
        for (const auto& key : SettingsTable()) {
            const SettingValue value = key.current(*this);
            if (!KeepsFileText(key, value)) WriteValue(ini, key, value);
        }
        ini.Save(path);
        // A changed key now holds its new value in the file.
        std::erase_if(unreadKeys_, [this](const UnreadKey& unread) {
            return unread.key->current(*this) != unread.inForce;
        });
        WriteLog("Settings saved");
    } catch (const std::exception& e) {
        WriteLog(std::string("Failed to save settings: ") + e.what(), LogKind::Error);
        NotifyManager("configerr");
    }
    SaveRegistry();
}

}  // namespace vnt
