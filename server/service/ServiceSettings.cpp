// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/ServiceSettings.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "common/IniFile.h"
#include "common/RangeCheck.h"
#include "server/service/ConfigFile.h"
#include "server/service/ManagerQueue.h"
#include "server/service/PhraseFileStore.h"
#include "server/service/ServerLog.h"
#include "server/service/ServerPaths.h"
#include "wire/AdminWords.h"
#include "wire/SettingTable.h"

namespace vnt {

using SettingValue = ServiceSettings::Value;

// How a stored setting of the table is taken from a load and given to a save: the service's
// own part of each row.
struct ServiceSettings::Binding {
    SettingId id;
    // Plain function pointers are enough because the lambdas in the table capture nothing: each
    // gets the settings object as a parameter, which lets one static table serve any instance.
    void (*apply)(ServiceSettings&, const SettingValue&);
    SettingValue (*current)(const ServiceSettings&);
};

namespace {

SettingValue Number(int value) {
    return {value, {}};
}
SettingValue Text(std::string value) {
    return {0, std::move(value)};
}

}  // namespace

// File state goes through its setters; the ports go straight into the fields because
// StartServers binds them right after a load.
const std::vector<ServiceSettings::Binding>& ServiceSettings::Bindings() {
    using S = ServiceSettings;
    using V = SettingValue;
    using Id = SettingId;
    // Built once, on the first call. A setting is loaded and saved only if it has a row here, and
    // apply and current must fit its kind: number for numbers, modes and flags, text for texts.
    static const std::vector<Binding> bindings = {
        {Id::FileMode, [](S& s, const V& v) { s.phrases_.SetFileNetMode(v.number); },
         [](const S& s) { return Number(s.phrases_.FileNetMode()); }},
        {Id::File, [](S& s, const V& v) { s.phrases_.SetFileLocation(v.text); },
         [](const S& s) { return Text(s.phrases_.FileLocation()); }},
        {Id::DoBackup, [](S& s, const V& v) { s.phrases_.SetBackupOn(v.number != 0); },
         [](const S& s) { return Number(s.phrases_.BackupOn()); }},
        // Before BackupCount, whose setter rotates the backups by both.
        {Id::KeepDaily, [](S& s, const V& v) { s.phrases_.SetKeepDaily(v.number); },
         [](const S& s) { return Number(s.phrases_.KeepDaily()); }},
        {Id::BackupCount, [](S& s, const V& v) { s.phrases_.SetBackupCount(v.number); },
         [](const S& s) { return Number(s.phrases_.BackupMaxCount()); }},
        {Id::Port, [](S& s, const V& v) { s.servPort_ = v.number; },
         [](const S& s) { return Number(s.servPort_); }},
        {Id::UdpPort, [](S& s, const V& v) { s.udpPort_ = v.number; },
         [](const S& s) { return Number(s.udpPort_); }},
        {Id::Password, [](S& s, const V& v) { s.ApplyStoredPassword(v.text); },
         [](const S& s) { return Text(s.password_.StoredText()); }},
        {Id::PassMode, [](S& s, const V& v) { s.SetPassMode(v.number); },
         [](const S& s) { return Number(s.PassMode()); }},
        {Id::LogSize, [](S& s, const V& v) { s.log_.SetMaxLogSize(v.number); },
         [](const S& s) { return Number(s.log_.MaxLogSize()); }},
        {Id::DoLog, [](S& s, const V& v) { s.log_.SetDoLog(v.number != 0); },
         [](const S& s) { return Number(s.log_.DoLog()); }},
        {Id::DefaultWrite, [](S& s, const V& v) { s.defaultWrite_ = v.number != 0; },
         [](const S& s) { return Number(s.defaultWrite_); }},
        {Id::DefaultConfig, [](S& s, const V& v) { s.defaultConfig_ = v.number != 0; },
         [](const S& s) { return Number(s.defaultConfig_); }},
        {Id::FileUpdate, [](S& s, const V& v) { s.onlyStartUpdate_ = v.number != 0; },
         [](const S& s) { return Number(s.onlyStartUpdate_); }},
        {Id::SameUsers, [](S& s, const V& v) { s.SetSameUsers(v.number); },
         [](const S& s) { return Number(s.sameUsers_); }},
        {Id::DoStats, [](S& s, const V& v) { s.doStats_ = v.number != 0; },
         [](const S& s) { return Number(s.doStats_); }},
    };
    return bindings;
}

// Load and Save walk Settings() and look up each row here by its id. A null result means the
// service does not store that setting, and both then skip it.
const ServiceSettings::Binding* ServiceSettings::BindingOf(SettingId id) {
    for (const Binding& binding : Bindings())
        if (binding.id == id) return &binding;
    return nullptr;
}

bool ServiceSettings::StoresSetting(SettingId id) {
    return BindingOf(id) != nullptr;
}

namespace {

constexpr std::string_view kReadError = "Error reading configuration file: ";

// One key as a load found it. `problem` says why text that is there cannot be used; the value
// is then the key's default.
struct ReadResult {
    SettingValue value;
    std::optional<std::string> problem;
};

// Turns the text of one key into a value and never throws for bad content itself; it reports that
// in problem. With a fallback of 1, a missing key gives 1 and no problem, while a Mode key holding
// "3" gives 1 and a problem.
ReadResult ReadValue(const IniFile& ini, const Setting& setting) {
    ReadResult read;
    const std::string section(setting.section), key(setting.key);
    const auto text = ini.ReadString(section, key);
    // For a text, a missing key and an empty one are the same, and no content counts as a problem.
    if (setting.kind == SettingKind::Text) {
        read.value.text = text.value_or("");
        return read;
    }
    // Set first, so that the early return for a missing key and both problem branches leave the
    // default in place.
    read.value.number = setting.fallback;
    if (!text) return read;
    const auto number = ParseIniInteger(*text);
    if (!number) {
        read.problem = "\"" + *text + "\" is not a number";
    } else if (setting.kind == SettingKind::Mode && (*number < 0 || *number > 2)) {
        // The exception object is made only for its wording and is not thrown, so the load goes on
        // with the next key.
        read.problem = RangeCheckError().what();
    } else {
        // Any number other than 0 switches a flag on, so "5" is stored as 1. Numbers of the
        // remaining kinds pass without a range check here.
        read.value.number = setting.kind == SettingKind::Flag ? *number != 0 : *number;
    }
    return read;
}

void WriteValue(IniFile& ini, const Setting& setting, const SettingValue& value) {
    const std::string section(setting.section), key(setting.key);
    switch (setting.kind) {
        case SettingKind::Number:
        case SettingKind::Mode:
            ini.WriteInteger(section, key, value.number);
            break;
        case SettingKind::Flag:
            ini.WriteBool(section, key, value.number != 0);
            break;
        case SettingKind::Text:
            ini.WriteString(section, key, value.text);
            break;
        // Such a key may be read, but a save leaves whatever the file holds.
        case SettingKind::ReadOnly:
            break;
    }
}

}  // namespace

ServiceSettings::ServiceSettings(const ServerPaths& paths, ServerLog& log, ManagerQueue& manager,
                                 PhraseFileStore& phrases, SettingsFollowers followers)
    : paths_(paths),
      log_(log),
      manager_(manager),
      phrases_(phrases),
      followers_(std::move(followers)),
      password_(paths.dataDir / "secret.key", log) {}

// Going through DataFolder means that each load and save also recreates a data folder that has
// vanished.
std::filesystem::path ServiceSettings::ConfigPath() const {
    return paths_.DataFolder() / "config.ini";
}

// Returns false only when the file cannot be read, and then the settings in memory stay as they
// were. Keys with bad content, or a setter that throws, are logged and still give true.
bool ServiceSettings::Load() {
    const auto path = ConfigPath();
    log_.WriteLog("Loading Settings: " + path.string());
    IniFile ini;
    try {
        ini = ReadConfigFile(path);
    } catch (const std::exception& e) {
        log_.WriteLog(std::string(kReadError) + e.what(), LogKind::Error);
        return false;
    }
    inForce_ = true;
    // The list describes the latest file that was read, so findings of an earlier load must not
    // protect keys now.
    unreadKeys_.clear();
    try {
        for (const Setting& setting : Settings()) {
            const Binding* binding = BindingOf(setting.id);
            if (!binding) continue;
            const ReadResult read = ReadValue(ini, setting);
            // The default is applied even when the key had a problem; otherwise a reload would
            // leave the previous value in force.
            binding->apply(*this, read.value);
            if (!read.problem) continue;
            log_.WriteLog(std::string(kReadError) + std::string(setting.key) + ": " + *read.problem,
                          LogKind::Error);
            // Records what the getter reports after the setter ran, not read.value, because
            // KeepsFileText later compares with the same getter, and a setter or getter may adjust
            // the value.
            unreadKeys_.push_back({setting.id, binding->current(*this)});
        }
        log_.WriteLog("Settings loaded.");
    } catch (const std::exception& e) {
        // A throwing setter ends the loop: keys before it are applied, those after it keep the
        // values they had.
        log_.WriteLog(std::string(kReadError) + e.what(), LogKind::Error);
    }
    return true;
}

// Called through the Password row during a load. An undecryptable password is logged but does not
// stop the load, so the remaining keys are still applied.
void ServiceSettings::ApplyStoredPassword(const std::string& stored) {
    if (password_.ApplyStored(stored)) return;
    log_.WriteLog(std::string(kReadError) + "the password cannot be decrypted", LogKind::Error);
    log_.WriteLog(
        "Workstations cannot log in until a new password is set with the Client Manager "
        "or with \"vntadmin set pass\"",
        LogKind::Error);
}

// An unreadable key whose value nobody has changed since the load keeps its text in the file.
bool ServiceSettings::KeepsFileText(SettingId id, const SettingValue& value) const {
    // Compares values, not whether a setter was called: a setting changed and then set back before
    // the next save still counts as unchanged.
    return std::ranges::any_of(unreadKeys_, [&](const UnreadKey& unread) {
        return unread.id == id && unread.inForce == value;
    });
}

// Writes every stored setting, not just the one that changed, by asking each getter for its
// current value. Setters must therefore update their field before calling this. Failures are
// logged and sent to the manager but not returned to the caller.
void ServiceSettings::Save() {
    const auto path = ConfigPath();
    log_.WriteLog("Saving settings: " + path.string());
    try {
        // Starting from the file as it is keeps keys of other programs and the text of keys
        // that could not be read, and refuses to replace a file that exists but cannot be read.
        IniFile ini = ReadConfigFile(path);
        for (const Setting& setting : Settings()) {
            const Binding* binding = BindingOf(setting.id);
            if (!binding) continue;
            const SettingValue value = binding->current(*this);
            // Say a flag's text was not a number and 0 came into force. While the flag is still 0
            // the text stays in the file; once it has been switched on, the value is written over
            // it.
            if (!KeepsFileText(setting.id, value)) WriteValue(ini, setting, value);
        }
        // If this throws, the cleanup below is skipped, so the record of unread keys still matches
        // the text in the file.
        ini.Save(path);
        // A changed key now holds its new value in the file.
        std::erase_if(unreadKeys_, [this](const UnreadKey& unread) {
            return BindingOf(unread.id)->current(*this) != unread.inForce;
        });
        log_.WriteLog("Settings saved");
    } catch (const std::exception& e) {
        log_.WriteLog(std::string("Failed to save settings: ") + e.what(), LogKind::Error);
        manager_.Notify(admin::kConfigError);
    }
    // Runs after a failed save as well, since the client lists do not depend on config.ini having
    // been written.
    if (followers_.saveClientLists) followers_.saveClientLists();
}

// Stores the new port and reports whether it differed; nothing is bound here. An unchanged port
// costs no write of the file.
bool ServiceSettings::SetServerPort(int port) {
    if (port == servPort_) return false;
    servPort_ = port;
    Save();
    return true;
}

bool ServiceSettings::SetUDPPort(int port) {
    if (port == udpPort_) return false;
    udpPort_ = port;
    Save();
    return true;
}

// Gives the mode that is in effect, which can differ from the stored one. With an empty password
// it is 0 whatever passMode_ says; with a password set, a stored 0 counts as 1. An unreadable
// password also has an empty Text(), so the second test is needed to keep it from looking like no
// password at all.
int ServiceSettings::PassMode() const {
    if (password_.Text().empty() && !password_.Unreadable()) return 0;
    int stored = passMode_;
    return stored == 0 ? 1 : stored;
}

// Shared by the flags kept in this class. The assignment has to come before Save, which reads the
// flag back through its binding.
void ServiceSettings::Change(std::atomic<bool>& flag, bool value) {
    if (value == flag) return;
    flag = value;
    Save();
}

void ServiceSettings::SetDefaultWriteAccess(bool value) {
    Change(defaultWrite_, value);
}

void ServiceSettings::SetDefaultConfigAccess(bool value) {
    Change(defaultConfig_, value);
}

void ServiceSettings::SetUpdateFileOnStartOnly(bool value) {
    Change(onlyStartUpdate_, value);
}

bool ServiceSettings::BackupOn() const {
    return phrases_.BackupOn();
}

// The phrase store holds this flag, so it cannot go through Change, but follows the same order:
// compare, set, save.
void ServiceSettings::SetBackupOn(bool value) {
    if (value == phrases_.BackupOn()) return;
    phrases_.SetBackupOn(value);
    Save();
}

// Does not save, unlike the setters above, because Load calls it through the SameUsers row, and a
// save at that point would write the file while only part of it had been applied. A caller that
// wants the rule kept has to call Save itself.
void ServiceSettings::SetSameUsers(int rule) {
    sameUsers_ = rule;
    if (followers_.sameUsers) followers_.sameUsers(rule);
}

}  // namespace vnt
