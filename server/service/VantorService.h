// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VantorService: the one service object of vntserver. It owns the settings, the log, the
// phrase file state, the client registry, the TCP command server, the UDP discovery responder
// and the queue of messages for the manager, and runs the start and stop sequences.
//
// Threads: the lifecycle (ServiceStart/ServiceStop, StartServers/StopServers), the setters and
// the admin commands run on the main loop (mainLoop), one at a time. TCP connection threads
// read the settings (atomics or guarded copies), use the registry under ServerLock, change the
// edit lock under ServerLock held exclusively, and write the log and the manager queue, which
// are thread-safe. Lock order: phrase file replacement -> ServerLock -> phrase file state ->
// settings -> log -> queue.
// Failures never escape: every operation logs and goes on.
#include <asio/io_context.hpp>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "server/registry/ClientRegistry.h"
#include "server/service/AddressMonitor.h"
#include "server/service/BackupAuthors.h"
#include "server/service/ClientListDamage.h"
#include "server/service/Clock.h"
#include "server/service/ICommandServer.h"
#include "server/service/ManagerQueue.h"
#include "server/service/PhraseFileStore.h"
#include "server/service/ServerLog.h"
#include "server/service/ServerPaths.h"
#include "server/service/UdpResponder.h"
#include "wire/SettingTable.h"

namespace vnt {

class SecretBox;

struct ServiceEnvironment {
    ServerPaths paths;
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    CommandServerFactory commandServerFactory;
    // Start arguments logged after "Service started" (secrets already masked by the caller).
    std::vector<std::string> startArguments;
    // Asks the host firewall to admit the ports; not waited for. May be empty.
    std::function<void(int tcpPort, int udpPort)> admitThroughFirewall;
    // Which log lines standard error shows, and how.
    JournalMirror journal;
};

class VantorService {
  public:
    VantorService(asio::io_context& mainLoop, ServiceEnvironment env);
    ~VantorService();
    VantorService(const VantorService&) = delete;
    VantorService& operator=(const VantorService&) = delete;

    // Lifecycle (main loop). ServiceStart and StartServers return false when config.ini exists
    // but cannot be read and no settings are in force yet: nothing was started then, since
    // workstations are never served with defaults in place of the administrator's settings.
    // Later starts keep the settings in force.
    bool ServiceStart();
    void ServiceStop();
    bool StartServers();
    void StopServers();
    void RestartServers();
    bool ServiceRunning() const { return serviceRunning_; }
    bool CouldBind() const { return canBind_; }
    void SetCouldBind(bool value);
    // "start" in answer to "getrunning": the TCP command server exists and listens.
    bool TcpServerListening() const;

    // Settings (main loop for setters; getters from any thread).
    // False when config.ini exists but cannot be read; the settings in force stay unchanged.
    // A key whose text cannot be used takes its default and keeps its text in the file until
    // the setting is changed; every other key is read.
    bool LoadSettings();
    // LoadSettings for a reload (SIGHUP), and a port changed in the file applied as a changed
    // setting would be: a new TCP port restarts the servers, a new UDP port rebinds discovery.
    void ReloadSettings();
    void SaveSettings();
    std::filesystem::path ConfigPath() const { return paths_.DataFolder() / "config.ini"; }
    int ServerPort() const { return servPort_; }
    void SetServerPort(int port);
    int UDPPort() const { return udpPort_; }
    void SetUDPPort(int port);
    std::string Password() const;
    // The administrator's new password; it also ends a password that cannot be decrypted.
    void SetPassword(std::string password);
    // Counts the changes of the password by the administrator (any thread).
    uint64_t PasswordVersion() const { return passwordVersion_; }
    // The stored password could not be decrypted (key file missing, damaged or replaced): no
    // password given by a workstation is right until the administrator sets a new one.
    bool PasswordUnreadable() const;
    // Effective: 0 when there is no password, stored 0 reads as 1.
    int PassMode() const;
    void SetPassMode(int mode);
    bool DefaultWriteAccess() const { return defaultWrite_; }
    void SetDefaultWriteAccess(bool value);
    bool DefaultConfigAccess() const { return defaultConfig_; }
    void SetDefaultConfigAccess(bool value);
    bool UpdateFileOnStartOnly() const { return onlyStartUpdate_; }
    void SetUpdateFileOnStartOnly(bool value);
    bool BackupOn() const { return phrases_.BackupOn(); }
    void SetBackupOn(bool value);
    bool DoStats() const { return doStats_; }
    void SetDoStats(bool value) { doStats_ = value; }
    int SameUsers() const { return sameUsers_; }
    // Admin change of the ID rule: when it differs, clears the block list, saves and restarts.
    // Throws std::out_of_range for values outside 0..2.
    void ChangeSameUsers(int rule);

    // Shared parts.
    ServerLog& Log() { return log_; }
    void WriteLog(std::string_view message, LogKind kind = LogKind::Event) {
        log_.WriteLog(message, kind);
    }
    ManagerQueue& PipeOut() { return pipeOut_; }
    void NotifyManager(std::string_view text) { pipeOut_.Notify(text); }
    PhraseFileStore& Phrases() { return phrases_; }
    BackupAuthors& Authors() { return authors_; }
    const Clock& GetClock() const { return *clock_; }
    const ServerPaths& Paths() const { return paths_; }
    std::vector<std::string> LocalAddresses() const { return addresses_.Addresses(); }
    asio::io_context& MainLoop() { return mainLoop_; }

    // Registry, guarded by ServerLock.
    std::shared_mutex& ServerLock() { return serverLock_; }
    ClientRegistry& Clients() { return clients_; }
    // The "cladd:" record of the entry; caller holds ServerLock (either side).
    void ClientToCM_Locked(int index);
    void BlockedClientToCM(std::string_view id);
    void BlockClient(const std::string& id);
    void UnBlockClient(const std::string& id);
    enum class Right { Write, Config };
    // False when the ID is unknown; on success the settings are saved.
    bool SetClientRight(const std::string& id, Right right, bool granted);
    void RemoveClient(const std::string& id);
    // A client list lost a line and no administrator has acknowledged it yet: new clients get
    // no write and no configuration access (any thread).
    bool ClientListsDamaged() const { return listDamage_.Active(); }
    // The "getdamagedlists:" message: the damaged lists' file names, or none.
    std::string DamagedListsMessage() const;
    // The administrator's acknowledgement; the reply for the admin channel.
    std::string AcknowledgeListDamage();

    // Whether config.ini keeps the setting of the table, i.e. the service binds it to its state.
    static bool StoresSetting(SettingId id);
    struct SettingBinding;  // how a stored setting loads and saves
    struct SettingValue {
        int number = 0;
        std::string text;
        bool operator==(const SettingValue&) const = default;
    };

  private:
    // A key whose text a load could not use, and the value that was put in force instead.
    struct UnreadKey {
        SettingId id;
        SettingValue inForce;
    };
    static const std::vector<SettingBinding>& SettingBindings();
    static const SettingBinding* BindingOf(SettingId id);
    const SecretBox& Secrets() const;
    void ApplyStoredPassword(const std::string& stored);
    std::string StoredPassword() const;  // the text config.ini gets for the password
    bool KeepsFileText(SettingId id, const SettingValue& value) const;
    void SetSameUsersRule(int rule);
    // StartServers without reading config.ini and the client lists again.
    void OpenServers();
    // StopServers, with or without saving the settings and the client lists first.
    enum class FilesOnClose { Save, Keep };
    void CloseServers(FilesOnClose files);
    void LoadRegistry();
    void SaveRegistry();
    // At the service start: the damage that earlier runs found and nobody acknowledged.
    void LoadListDamage();
    void NoteListDamage(const std::string& fileName);
    void LogListDamage();
    void ActivateUdp();
    // Binds the UDP responder to the current port, when it is active.
    void RebindUdp();

    asio::io_context& mainLoop_;
    ServerPaths paths_;
    std::shared_ptr<Clock> clock_;
    CommandServerFactory commandServerFactory_;
    std::vector<std::string> startArguments_;
    std::function<void(int, int)> admitThroughFirewall_;

    std::atomic<bool> serviceRunning_{false};
    ManagerQueue pipeOut_{serviceRunning_};
    ServerLog log_;
    std::unique_ptr<SecretBox> secrets_;

    std::atomic<bool> onlyStartUpdate_{false};
    std::atomic<int> servPort_{1026};
    std::atomic<int> udpPort_{1037};
    mutable std::mutex passwordLock_;
    std::string password_;
    // The password's text in config.ini as the last load found it, while the password is
    // unchanged since; a save writes it back as it was.
    std::string storedPassword_;
    bool passwordUnreadable_ = false;  // storedPassword_ could not be decrypted
    std::atomic<uint64_t> passwordVersion_{0};
    std::atomic<int> passMode_{0};
    std::atomic<bool> doStats_{true};
    std::atomic<bool> defaultWrite_{true};
    std::atomic<bool> defaultConfig_{true};
    std::atomic<int> sameUsers_{2};
    std::atomic<bool> canBind_{true};
    bool settingsInForce_ = false;       // config.ini has been read once
    std::vector<UnreadKey> unreadKeys_;  // of the last load

    PhraseFileStore phrases_;
    BackupAuthors authors_{log_};
    std::shared_mutex serverLock_;
    ClientRegistry clients_;
    ClientListDamage listDamage_;
    std::unique_ptr<ICommandServer> tcpServer_;
    AddressMonitor addresses_;
    UdpResponder udp_;
};

}  // namespace vnt
