// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/VantorService.h"

#include <stdexcept>
#include <utility>

#include "common/FileVersion.h"
#include "common/RangeCheck.h"
#include "wire/AdminWords.h"

namespace vnt {
namespace {

// Ties settings, client registry, log, TCP command server and UDP responder into one service and
// decides what a change of settings restarts. ServiceStart loads the settings, then the registry,
// then opens the servers; ServiceStop closes them and saves. An existing tcpServer_ marks the
// servers as open, so opening twice or closing twice does nothing. canBind_ holds the result of
// the last TCP start, and discovery requests get no reply while it is false.
std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) text += separator;
        text += parts[i];
    }
    return text;
}

}  // namespace

// The lambdas given to settings_ and udp_ use other members of the service, so they may run only
// once those members are built.
VantorService::VantorService(asio::io_context& mainLoop, ServiceEnvironment env)
    : mainLoop_(mainLoop),
      paths_(std::move(env.paths)),
      clock_(std::move(env.clock)),
      commandServerFactory_(std::move(env.commandServerFactory)),
      startArguments_(std::move(env.startArguments)),
      admitThroughFirewall_(std::move(env.admitThroughFirewall)),
      log_(
          *clock_, [this] { return paths_.DataFolder(); }, env.journal),
      phraseFile_(*clock_, log_, pipeOut_, [this] { return paths_.DefaultPhraseFile(); }),
      settings_(paths_, log_, pipeOut_, phraseFile_.Store(),
                {.saveClientLists = [this] { registry_.Save(); },
                 .sameUsers = [this](int rule) { registry_.SetSameUsers(rule); }}),
      registry_(paths_, *clock_, log_, pipeOut_, settings_, phraseFile_.Store()),
      addresses_(mainLoop),
      udp_(mainLoop, log_, [this]() -> std::optional<std::string> {
          if (!canBind_) return std::nullopt;
          // Addresses and port are read for each request, so a changed port shows in the next
          // reply.
          return "i_am_on: " + Join(LocalAddresses(), ",") + ":" +
                 std::to_string(settings_.ServerPort());
      }) {
    addresses_.Start();
}

VantorService::~VantorService() {
    addresses_.Stop();
    udp_.Deactivate();
    log_.Flush();
}

bool VantorService::ServiceStart() {
    canBind_ = true;
    WriteLog("Vantor Server Version: " + FileVersionText(paths_.programFile));
    WriteLog("Service started");
    for (const auto& argument : startArguments_) WriteLog(argument);
    log_.SetLogToFile(true);
    registry_.Damage().Load();
    // Fails only when config.ini cannot be read and no settings are in force. A TCP port that
    // cannot be bound is logged and reported to the manager, and the start still counts as done.
    if (!StartServers()) {
        log_.Flush();
        return false;
    }
    // The host firewall is asked after the settings are loaded, since it admits ports.
    if (admitThroughFirewall_) admitThroughFirewall_(settings_.ServerPort(), settings_.UDPPort());
    serviceRunning_ = true;
    log_.Flush();  // whoever waits for the start finds its lines in log.txt
    return true;
}

void VantorService::ServiceStop() {
    serviceRunning_ = false;
    StopServers();
    WriteLog("Service stopped");
    log_.Flush();
}

bool VantorService::StartServers() {
    // A failed load is accepted on a restart, which goes on with the settings already in force.
    if (!settings_.Load() && !settings_.InForce()) return false;
    phraseFile_.RemoveStaleTempFiles();
    // After the settings, because a loaded ID rule is handed to the registry.
    registry_.Load();
    OpenServers();
    return true;
}

void VantorService::OpenServers() {
    if (tcpServer_) return;
    WriteLog("Starting TCP Server.");
    const int port = settings_.ServerPort();
    try {
        // Inside the try, so that a port outside 0..65535 is handled like a failed bind.
        CheckRange(port, 0, 65535);
        if (!commandServerFactory_) throw std::runtime_error("no TCP command server available");
        tcpServer_ = commandServerFactory_(port);
        SetCouldBind(true);
    } catch (const std::exception& e) {
        WriteLog(std::string("Unable to start server: ") + e.what(), LogKind::Error);
        SetCouldBind(false);
        tcpServer_.reset();
    }
    ActivateUdp();
    if (canBind_) {
        NotifyManager(admin::kStart);
        WriteLog("TCP Server started -> IP: " + Join(LocalAddresses(), ",") +
                 " Port: " + std::to_string(port));
    }
    phraseFile_.Store().SetLastFileUpdateNow();
}

void VantorService::ActivateUdp() {
    try {
        udp_.Activate(settings_.UDPPort());
    } catch (const std::exception& e) {
        WriteLog(std::string("UDP Server: ") + e.what(), LogKind::Error);
    }
}

void VantorService::StopServers() {
    CloseServers(FilesOnClose::Save);
}

void VantorService::CloseServers(FilesOnClose files) {
    if (!tcpServer_) return;
    WriteLog("TCP Server stopping");
    try {
        // Discovery closes first, so no reply names a TCP port that is about to close.
        udp_.Deactivate();
        tcpServer_->Stop();
        tcpServer_.reset();
        if (files == FilesOnClose::Save) settings_.Save();
    } catch (const std::exception& e) {
        WriteLog(std::string("ERROR STOPPING TCP SERVER: ") + e.what(), LogKind::Error);
        // Needed when Stop throws: a pointer left here would make the next OpenServers return
        // without starting anything.
        tcpServer_.reset();
    }
    NotifyManager(admin::kStop);
    WriteLog("TCP Server stopped");
}

void VantorService::RestartServers() {
    StopServers();
    StartServers();
}

void VantorService::SetCouldBind(bool value) {
    canBind_ = value;
    NotifyManager(admin::Reply(admin::kGetTcpOk, value ? "1" : "0"));
}

bool VantorService::TcpServerListening() const {
    return tcpServer_ && tcpServer_->Listening();
}

// The new port is saved once, and the servers start again on the settings and client lists in
// force: nothing else changed, so nothing is read again.
void VantorService::SetServerPort(int port) {
    // An unchanged port ends here and leaves the running server alone.
    if (!settings_.SetServerPort(port)) return;
    CloseServers(FilesOnClose::Keep);
    OpenServers();
}

void VantorService::SetUDPPort(int port) {
    if (settings_.SetUDPPort(port)) RebindUdp();
}

// Activate leaves an open socket as it is, so the old one must be closed before the new port can
// take effect. A responder that was inactive stays inactive.
void VantorService::RebindUdp() {
    const bool wasActive = udp_.Active();
    udp_.Deactivate();
    if (wasActive) ActivateUdp();
}

void VantorService::ReloadSettings() {
    // The ports must be noted before Load replaces them, or no change could be seen. If the load
    // fails, the servers keep running untouched.
    const int tcpPort = settings_.ServerPort();
    const int udpPort = settings_.UDPPort();
    if (!settings_.Load()) return;
    if (settings_.ServerPort() != tcpPort) {
        RestartServers();  // binds the UDP port anew as well
    } else if (settings_.UDPPort() != udpPort) {
        RebindUdp();
    }
}

void VantorService::ChangeSameUsers(int rule) {
    // Throws for a rule outside 0..2 before anything is changed.
    CheckRange(rule, 0, 2);
    if (rule == settings_.SameUsers()) return;
    registry_.ClearBlockList();
    settings_.SetSameUsers(rule);
    // RestartServers reads config.ini again, and its own save happens only if a TCP server was
    // open. Without this save, the load could bring the old rule back.
    settings_.Save();
    RestartServers();
}

}  // namespace vnt
