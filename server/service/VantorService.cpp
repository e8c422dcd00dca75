// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/VantorService.h"

#include <stdexcept>
#include <utility>

#include "common/FileVersion.h"
#include "common/RangeCheck.h"
#include "common/SecretBox.h"
#include "wire/AdminWords.h"

namespace vnt {
namespace {

std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) text += separator;
        text += parts[i];
    }
    return text;
}

}  // namespace

VantorService::VantorService(asio::io_context& mainLoop, ServiceEnvironment env)
    : mainLoop_(mainLoop),
      paths_(std::move(env.paths)),
      clock_(std::move(env.clock)),
      commandServerFactory_(std::move(env.commandServerFactory)),
      startArguments_(std::move(env.startArguments)),
      admitThroughFirewall_(std::move(env.admitThroughFirewall)),
      log_(
          *clock_, [this] { return paths_.DataFolder(); }, env.journal),
      secrets_(std::make_unique<SecretBox>(paths_.dataDir / "secret.key")),
      phrases_(*clock_, log_, pipeOut_, [this] { return paths_.DefaultPhraseFile(); }),
      addresses_(mainLoop),
      udp_(mainLoop, log_, [this]() -> std::optional<std::string> {
          if (!canBind_) return std::nullopt;
          return "i_am_on: " + Join(LocalAddresses(), ",") + ":" + std::to_string(servPort_);
      }) {
    phrases_.SetBackupObserver(
        [this](const auto& file, const auto& backup) { authors_.BackupMade(file, backup); });
    addresses_.Start();
}

VantorService::~VantorService() {
    addresses_.Stop();
    udp_.Deactivate();
    log_.Flush();
}

const SecretBox& VantorService::Secrets() const {
    return *secrets_;
}

bool VantorService::ServiceStart() {
    canBind_ = true;
    WriteLog("Vantor Server Version: " + FileVersionText(paths_.programFile));
    WriteLog("Service started");
    for (const auto& argument : startArguments_) WriteLog(argument);
    log_.SetLogToFile(true);
    LoadListDamage();
    if (!StartServers()) {
        log_.Flush();
        return false;
    }
    // The host firewall is asked after the settings are loaded, since it admits ports.
    if (admitThroughFirewall_) admitThroughFirewall_(servPort_, udpPort_);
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
    if (!LoadSettings() && !settingsInForce_) return false;
    phrases_.RemoveStaleTempFiles();
    LoadRegistry();
    OpenServers();
    return true;
}

void VantorService::OpenServers() {
    if (tcpServer_) return;
    WriteLog("Starting TCP Server.");
    try {
        CheckRange(servPort_, 0, 65535);
        if (!commandServerFactory_) throw std::runtime_error("no TCP command server available");
        tcpServer_ = commandServerFactory_(servPort_);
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
                 " Port: " + std::to_string(servPort_));
    }
    phrases_.SetLastFileUpdateNow();
}

void VantorService::ActivateUdp() {
    try {
        udp_.Activate(udpPort_);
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
        udp_.Deactivate();
        tcpServer_->Stop();
        tcpServer_.reset();
        if (files == FilesOnClose::Save) SaveSettings();
    } catch (const std::exception& e) {
        WriteLog(std::string("ERROR STOPPING TCP SERVER: ") + e.what(), LogKind::Error);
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
    if (port == servPort_) return;
    servPort_ = port;
    SaveSettings();
    CloseServers(FilesOnClose::Keep);
    OpenServers();
}

void VantorService::SetUDPPort(int port) {
    if (port == udpPort_) return;
    udpPort_ = port;
    SaveSettings();
    RebindUdp();
}

void VantorService::RebindUdp() {
    const bool wasActive = udp_.Active();
    udp_.Deactivate();
    if (wasActive) ActivateUdp();
}

void VantorService::ReloadSettings() {
    const int tcpPort = servPort_;
    const int udpPort = udpPort_;
    if (!LoadSettings()) return;
    if (servPort_ != tcpPort) {
        RestartServers();  // binds the UDP port anew as well
    } else if (udpPort_ != udpPort) {
        RebindUdp();
    }
}

std::string VantorService::Password() const {
    std::lock_guard guard(passwordLock_);
    return password_;
}

void VantorService::SetPassword(std::string password) {
    bool wasUnreadable = false;
    {
        std::lock_guard guard(passwordLock_);
        if (password != password_) ++passwordVersion_;
        password_ = std::move(password);
        storedPassword_.clear();
        wasUnreadable = std::exchange(passwordUnreadable_, false);
    }
    if (!wasUnreadable) return;
    // The key that could not decrypt the old password may be damaged; the new one gets a
    // fresh key so that it can be stored.
    try {
        secrets_->RenewKey();
    } catch (const std::exception& e) {
        WriteLog(std::string("Failed to renew the key file: ") + e.what(), LogKind::Error);
    }
}

bool VantorService::PasswordUnreadable() const {
    std::lock_guard guard(passwordLock_);
    return passwordUnreadable_;
}

int VantorService::PassMode() const {
    if (Password().empty() && !PasswordUnreadable()) return 0;
    int stored = passMode_;
    return stored == 0 ? 1 : stored;
}

void VantorService::SetPassMode(int mode) {
    passMode_ = mode;
}

void VantorService::SetDefaultWriteAccess(bool value) {
    if (value == defaultWrite_) return;
    defaultWrite_ = value;
    SaveSettings();
}

void VantorService::SetDefaultConfigAccess(bool value) {
    if (value == defaultConfig_) return;
    defaultConfig_ = value;
    SaveSettings();
}

void VantorService::SetUpdateFileOnStartOnly(bool value) {
    if (value == onlyStartUpdate_) return;
    onlyStartUpdate_ = value;
    SaveSettings();
}

void VantorService::SetBackupOn(bool value) {
    if (value == phrases_.BackupOn()) return;
    phrases_.SetBackupOn(value);
    SaveSettings();
}

void VantorService::SetSameUsersRule(int rule) {
    sameUsers_ = rule;
    std::unique_lock guard(serverLock_);
    clients_.SetSameUsers(rule);
}

void VantorService::ChangeSameUsers(int rule) {
    CheckRange(rule, 0, 2);
    if (rule == sameUsers_) return;
    {
        std::unique_lock guard(serverLock_);
        clients_.ClearBlockList();
    }
    SetSameUsersRule(rule);
    SaveSettings();
    RestartServers();
}

}  // namespace vnt
