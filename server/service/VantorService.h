// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VantorService: the one service object of vntserver. It runs the start and stop sequences,
// owns the TCP command server, the UDP discovery responder and the firewall request, and wires
// the parts it shares: the log, the queue of messages for the manager, the settings
// (ServiceSettings), the phrase file (PhraseFileState) and the client registry (RegistryAccess).
//
// Threads: the lifecycle (ServiceStart/ServiceStop, StartServers/StopServers), the port changes
// and the admin commands run on the main loop (mainLoop), one at a time. TCP connection threads
// use the parts by their own thread rules; the log and the manager queue are thread-safe. Lock
// order: phrase file replacement -> ServerLock -> phrase file state -> settings -> log -> queue.
// Failures never escape: every operation logs and goes on.
#include <asio/io_context.hpp>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/service/AddressMonitor.h"
#include "server/service/Clock.h"
#include "server/service/ICommandServer.h"
#include "server/service/ManagerQueue.h"
#include "server/service/PhraseFileState.h"
#include "server/service/RegistryAccess.h"
#include "server/service/ServerLog.h"
#include "server/service/ServerPaths.h"
#include "server/service/ServiceSettings.h"
#include "server/service/UdpResponder.h"

namespace vnt {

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

    // Settings().Load() for a reload (SIGHUP), and a port changed in the file applied as a changed
    // setting would be: a new TCP port restarts the servers, a new UDP port rebinds discovery.
    void ReloadSettings();
    // The new port is saved once, and the listeners move to it.
    void SetServerPort(int port);
    void SetUDPPort(int port);
    // Admin change of the ID rule: when it differs, clears the block list, saves and restarts.
    // Throws std::out_of_range for values outside 0..2.
    void ChangeSameUsers(int rule);

    // The parts.
    ServiceSettings& Settings() { return settings_; }
    const ServiceSettings& Settings() const { return settings_; }
    PhraseFileState& PhraseFile() { return phraseFile_; }
    RegistryAccess& Registry() { return registry_; }
    ServerLog& Log() { return log_; }
    void WriteLog(std::string_view message, LogKind kind = LogKind::Event) {
        log_.WriteLog(message, kind);
    }
    ManagerQueue& PipeOut() { return pipeOut_; }
    void NotifyManager(std::string_view text) { pipeOut_.Notify(text); }
    const Clock& GetClock() const { return *clock_; }
    const ServerPaths& Paths() const { return paths_; }
    std::vector<std::string> LocalAddresses() const { return addresses_.Addresses(); }
    asio::io_context& MainLoop() { return mainLoop_; }

  private:
    // StartServers without reading config.ini and the client lists again.
    void OpenServers();
    // StopServers, with or without saving the settings and the client lists first.
    enum class FilesOnClose { Save, Keep };
    void CloseServers(FilesOnClose files);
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
    std::atomic<bool> canBind_{true};
    ManagerQueue pipeOut_{serviceRunning_};
    ServerLog log_;
    PhraseFileState phraseFile_;
    ServiceSettings settings_;
    RegistryAccess registry_;
    std::unique_ptr<ICommandServer> tcpServer_;
    AddressMonitor addresses_;
    UdpResponder udp_;
};

}  // namespace vnt
