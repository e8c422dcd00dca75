// config.ini of the service: one table of keys drives both loading and saving, in file order.
#include <stdexcept>

#include "IniFile.h"
#include "MainU.h"
#include "SecretBox.h"

namespace vnt {

enum class SettingKind { Integer, Boolean, Text };

struct SettingValue {
    int number = 0;
    std::string text;
};

struct TVantorServerService::SettingKey {
    const char* section;
    const char* key;
    SettingKind kind;
    int fallback;    // for Integer and Boolean
    bool zeroToTwo;  // a value outside 0..2 is a range error
    // How a load applies the value, and what a save writes.
    void (*apply)(TVantorServerService&, const SettingValue&);
    SettingValue (*current)(const TVantorServerService&);
};

namespace {

SettingValue Number(int value) { return {value, {}}; }
SettingValue Text(std::string value) { return {0, std::move(value)}; }

}  // namespace

// File order. File state goes through its setters; the ports go straight into the fields
// because StartServers binds them right after a load.
const std::vector<TVantorServerService::SettingKey>& TVantorServerService::SettingsTable() {
    using S = TVantorServerService;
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
         [](S& s, const V& v) { s.SetPassword(s.Secrets().Unprotect(v.text)); },
         [](const S& s) {
             auto password = s.Password();
             return Text(password.empty() ? "" : s.Secrets().Protect(password));
         }},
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

SettingValue ReadValue(const IniFile& ini, const TVantorServerService::SettingKey& key) {
    SettingValue value;
    switch (key.kind) {
        case SettingKind::Integer:
            value.number = ini.ReadInteger(key.section, key.key, key.fallback);
            break;
        case SettingKind::Boolean:
            value.number = ini.ReadBool(key.section, key.key, key.fallback != 0) ? 1 : 0;
            break;
        case SettingKind::Text:
            value.text = ini.ReadString(key.section, key.key, "");
            break;
    }
    if (key.zeroToTwo && (value.number < 0 || value.number > 2)) {
        throw std::out_of_range("Range check error");
    }
    return value;
}

void WriteValue(IniFile& ini, const TVantorServerService::SettingKey& key,
                const SettingValue& value) {
    switch (key.kind) {
        case SettingKind::Integer: ini.WriteInteger(key.section, key.key, value.number); break;
        case SettingKind::Boolean: ini.WriteBool(key.section, key.key, value.number != 0); break;
        case SettingKind::Text: ini.WriteString(key.section, key.key, value.text); break;
    }
}

}  // namespace

void TVantorServerService::LoadSettings() {
    const auto path = ConfigPath();
    WriteLog("Loading Settings: " + path.string());
    try {
        const IniFile ini = IniFile::Load(path);
        for (const auto& key : SettingsTable()) key.apply(*this, ReadValue(ini, key));
        WriteLog("Settings loaded.");
    } catch (const std::exception& e) {
        WriteLog(std::string("Error reading configuration file: ") + e.what());
    }
}

void TVantorServerService::SaveSettings() {
    const auto path = ConfigPath();
    WriteLog("Saving settings: " + path.string());
    try {
        // Starting from the file as it is keeps keys of other programs, and refuses to replace
        // a file that exists but cannot be read.
        IniFile ini = IniFile::Load(path);
        for (const auto& key : SettingsTable()) WriteValue(ini, key, key.current(*this));
        ini.Save(path);
        WriteLog("Settings saved");
    } catch (const std::exception& e) {
        WriteLog(std::string("Failed to save settings: ") + e.what());
        NotifyManager("configerr");
    }
    SaveRegistry();
}

}  // namespace vnt
