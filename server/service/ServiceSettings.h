// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ServiceSettings: the settings of config.ini in force, and their load and save. The table of
// settings (wire/SettingTable.h) drives both, in file order; each stored row is bound to a value
// here, to the phrase file state or to the log. What cannot be read is never weakened into a
// default that a save then writes: a key whose text is unusable keeps that text in the file, a
// password that cannot be decrypted keeps its stored form and admits nobody.
//
// Owned by VantorService. Load, Save and the setters run on the main loop; the getters are
// atomics or guarded copies, read from any thread. Every save also saves the client lists
// (SettingsFollowers), and a loaded ID rule is handed to the registry, which takes ServerLock:
// neither may be called with ServerLock held. Failures are logged (a failed save also tells
// the manager "configerror") and never thrown.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "server/service/ServicePassword.h"
#include "wire/SettingTable.h"

namespace vnt {

class ManagerQueue;
class PhraseFileStore;
class ServerLog;
struct ServerPaths;

// What follows the settings outside them; the service that wires the parts sets both.
struct SettingsFollowers {
    std::function<void()> saveClientLists;    // after every save of config.ini
    std::function<void(int rule)> sameUsers;  // the ID rule as a load or a change sets it
};

class ServiceSettings {
  public:
    ServiceSettings(const ServerPaths& paths, ServerLog& log, ManagerQueue& manager,
                    PhraseFileStore& phrases, SettingsFollowers followers);

    // False when config.ini exists but cannot be read; the settings in force stay unchanged.
    // A key whose text cannot be used takes its default and keeps its text in the file until
    // the setting is changed; every other key is read.
    bool Load();
    void Save();
    // config.ini has been read once, so settings of the administrator are in force.
    bool InForce() const { return inForce_; }
    std::filesystem::path ConfigPath() const;

    int ServerPort() const { return servPort_; }
    int UDPPort() const { return udpPort_; }
    // The ports are saved when they change; true then (the caller moves the listeners).
    bool SetServerPort(int port);
    bool SetUDPPort(int port);
    ServicePassword& Password() { return password_; }
    const ServicePassword& Password() const { return password_; }
    // Effective: 0 when there is no password, stored 0 reads as 1.
    int PassMode() const;
    void SetPassMode(int mode) { passMode_ = mode; }
    bool DefaultWriteAccess() const { return defaultWrite_; }
    void SetDefaultWriteAccess(bool value);
    bool DefaultConfigAccess() const { return defaultConfig_; }
    void SetDefaultConfigAccess(bool value);
    bool UpdateFileOnStartOnly() const { return onlyStartUpdate_; }
    void SetUpdateFileOnStartOnly(bool value);
    bool BackupOn() const;
    void SetBackupOn(bool value);
    bool DoStats() const { return doStats_; }
    void SetDoStats(bool value) { doStats_ = value; }
    int SameUsers() const { return sameUsers_; }
    // The ID rule (0..2, checked by the caller), handed to the registry; not saved here.
    void SetSameUsers(int rule);

    // Whether config.ini keeps the setting of the table, i.e. a value here is bound to it.
    static bool StoresSetting(SettingId id);
    struct Binding;  // how a stored setting loads and saves
    struct Value {
        int number = 0;
        std::string text;
        bool operator==(const Value&) const = default;
    };

  private:
    // A key whose text a load could not use, and the value that was put in force instead.
    struct UnreadKey {
        SettingId id;
        Value inForce;
    };
    static const std::vector<Binding>& Bindings();
    static const Binding* BindingOf(SettingId id);
    void ApplyStoredPassword(const std::string& stored);
    bool KeepsFileText(SettingId id, const Value& value) const;
    // Saves when the flag changes.
    void Change(std::atomic<bool>& flag, bool value);

    const ServerPaths& paths_;
    ServerLog& log_;
    ManagerQueue& manager_;
    PhraseFileStore& phrases_;
    SettingsFollowers followers_;
    ServicePassword password_;

    std::atomic<bool> onlyStartUpdate_{false};
    std::atomic<int> servPort_{1026};
    std::atomic<int> udpPort_{1037};
    std::atomic<int> passMode_{0};
    std::atomic<bool> doStats_{true};
    std::atomic<bool> defaultWrite_{true};
    std::atomic<bool> defaultConfig_{true};
    std::atomic<int> sameUsers_{2};
    bool inForce_ = false;
    std::vector<UnreadKey> unreadKeys_;  // of the last load
};

}  // namespace vnt
