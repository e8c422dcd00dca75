// SPDX-License-Identifier: GPL-3.0-or-later
// vntserver: gives root up for the service user when started as root, locks the data folder,
// wires the service object to the TCP command server, the watchdog and the admin socket, runs
// the main loop until SIGTERM/SIGINT, and handles the install switches and the pipe-bridge
// subcommand.
#include <sysexits.h>

#include <algorithm>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/signal_set.hpp>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adminsocket/PipePath.h"
#include "adminsocket/UserDirectory.h"
#include "common/CodePage.h"
#include "common/FileVersion.h"
#include "common/PipeKey.h"
#include "server/adminpipe/AdminPipeServer.h"
#include "server/pipebridge/PipeBridge.h"
#include "server/protocol/IdleWatchdog.h"
#include "server/protocol/TcpCommandServer.h"
#include "server/service/DataFolderLock.h"
#include "server/service/DateTimeFormat.h"
#include "server/service/HostIntegration.h"
#include "server/service/PipeKeyFile.h"
#include "server/service/ServiceCommandLine.h"
#include "server/service/ServiceUser.h"
#include "server/service/SystemdUnit.h"
#include "server/service/VantorService.h"

namespace {

const char* OptionOrEnv(const std::optional<std::string>& option, const char* envName) {
    if (option) return option->c_str();
    const char* value = std::getenv(envName);
    return value && *value ? value : nullptr;
}

// Pipe key and code page must agree with every peer, so a bad choice stops the start.
void ApplySharedCoding(const vnt::ServiceCommandLine& line) {
    const std::optional<std::string> key = vnt::CommandLinePipeKey(line);
    vnt::ChoosePipeKey(key ? key->c_str() : nullptr);
    if (const char* page = OptionOrEnv(line.codePage, "VANTOR_CODEPAGE")) {
        vnt::CodePage::SetActive(vnt::CodePage::ByName(page));
    }
}

int AsInt(uint32_t value) {
    return static_cast<int>(std::min<uint32_t>(value, INT_MAX));
}

vnt::ConnectionLimits LimitsOf(const vnt::ServiceCommandLine& line) {
    vnt::ConnectionLimits limits;
    limits.unregisteredSilence = std::chrono::seconds(line.unregisteredLimitS);
    limits.maxUnregisteredPerAddress = AsInt(line.maxUnregisteredPerAddress);
    limits.uploadPace.interval = std::chrono::milliseconds(line.uploadStallLimitMs);
    return limits;
}

// Gives root up when started as root, then locks the data folder before anything writes to it,
// so a second server leaves the first one's files alone. The exit status when the server must
// not start.
std::optional<int> PrepareToServe(const vnt::ServiceCommandLine& line,
                                  const vnt::ServerPaths& paths,
                                  const std::filesystem::path& pipePath,
                                  const std::string& adminGroup,
                                  std::optional<vnt::DataFolderLock>& lock) {
    try {
        vnt::HandOverToServiceUser(line.user, paths, pipePath, adminGroup,
                                   vnt::SystemUserDirectory());
    } catch (const vnt::StartRefused& refusal) {
        std::fprintf(stderr, "vntserver: %s\n", refusal.what());
        return EX_NOPERM;
    }
    try {
        lock.emplace(paths.DataFolder());
    } catch (const std::runtime_error& refusal) {
        std::fprintf(stderr, "vntserver: %s\n", refusal.what());
        return EX_TEMPFAIL;
    }
    if (!lock->Failure().empty())
        std::fprintf(stderr, "vntserver: %s; going on without the data folder's lock\n",
                     lock->Failure().c_str());
    return std::nullopt;
}

int RunService(const vnt::ServiceCommandLine& line) {
    vnt::RaiseOpenFileLimit();
    asio::io_context mainLoop;
    std::unique_ptr<vnt::VantorService> service;

    vnt::ServiceEnvironment environment;
    // Paths are chosen by the user the server was started as, before it may switch.
    environment.paths =
        vnt::ServerPaths::Resolve(line.dataDir ? line.dataDir->c_str() : nullptr,
                                  line.documentsDir ? line.documentsDir->c_str() : nullptr);
    const std::filesystem::path pipePath =
        vnt::ServerPipePath(line.pipePath ? line.pipePath->c_str() : nullptr);
    const char* group = OptionOrEnv(line.adminGroup, "VANTOR_ADMIN_GROUP");
    const std::string adminGroup = group ? group : vnt::AdminPipeServer::kDefaultAdminGroup;
    std::optional<vnt::DataFolderLock> dataFolderLock;
    if (auto refused =
            PrepareToServe(line, environment.paths, pipePath, adminGroup, dataFolderLock))
        return *refused;
    environment.startArguments = line.loggedArguments;
    environment.commandServerFactory = [&service, limits = LimitsOf(line)](int port) {
        return vnt::MakeTcpCommandServer(*service, port, limits);
    };
    if (line.firewall) environment.admitThroughFirewall = vnt::AdmitThroughFirewall;
    const vnt::JournalMirror journal{line.journal, vnt::StderrIsJournalStream()};
    environment.journal = journal;
    service = std::make_unique<vnt::VantorService>(mainLoop, std::move(environment));
    {
        std::unique_lock guard(service->Registry().ServerLock());
        service->Registry().Clients().SetMaxCount(AsInt(line.maxKnownClients));
    }

    vnt::IdleWatchdog watchdog(*service, std::chrono::milliseconds(line.watchdogIntervalMs),
                               line.silenceLimitMs);
    vnt::AdminPipeServer adminPipe(*service, pipePath, adminGroup);
    watchdog.Start();
    adminPipe.Start();

    int exitStatus = 0;
    const auto shutDown = [&] {
        adminPipe.Stop();
        watchdog.Stop();
        mainLoop.stop();
    };
    // Until the service runs, SIGTERM and SIGINT end the process at once: a start held up by a
    // slow disk or a file that blocks never outlasts a stop request, and there is nothing to
    // save yet. SIGHUP is ignored meanwhile, since the start reads config.ini anyway.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGHUP, SIG_IGN);
    std::optional<asio::signal_set> signals;
    std::function<void(const std::error_code&, int)> onSignal = [&](const std::error_code& error,
                                                                    int signal) {
        if (error) return;
        if (signal == SIGHUP) {
            service->ReloadSettings();
            signals->async_wait(onSignal);
            return;
        }
        vnt::NotifySystemd("STOPPING=1");
        service->ServiceStop();
        shutDown();
    };
    asio::post(mainLoop, [&] {
        if (!service->ServiceStart()) {
            std::fprintf(stderr,
                         "%svntserver: %s cannot be read; the server does not start with default "
                         "settings in its place\n",
                         journal.Priority(vnt::LogKind::Error),
                         service->Settings().ConfigPath().c_str());
            service->ServiceStop();
            exitStatus = EX_CONFIG;
            shutDown();
            return;
        }
        signals.emplace(mainLoop, SIGINT, SIGTERM, SIGHUP);
        signals->async_wait(onSignal);
        vnt::NotifySystemd("READY=1");
    });
    mainLoop.run();
    return exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_TIME, "");
    vnt::SetProcessDateTimeLayout(vnt::LayoutFromLocale());
    std::signal(SIGPIPE, SIG_IGN);

    vnt::ServiceCommandLine line;
    try {
        line = vnt::ParseServiceCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        ApplySharedCoding(line);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vntserver: %s\n\n%s", e.what(), vnt::ServiceUsage());
        return 2;
    }
    using Action = vnt::ServiceCommandLine::Action;
    switch (line.action) {
        case Action::Help:
            std::fputs(vnt::ServiceUsage(), stdout);
            return 0;
        case Action::Version:
            std::printf("vntserver %s\n", vnt::FileVersionText(vnt::RunningProgramFile()).c_str());
            return 0;
        case Action::Install:
            return vnt::InstallService(vnt::SystemdTarget::FromEnvironment(),
                                       vnt::RunningProgramFile(), line.silent);
        case Action::Uninstall:
            return vnt::UninstallService(vnt::SystemdTarget::FromEnvironment(), line.silent);
        case Action::PipeBridge:
            // The bridge runs as the administrator who logged in over SSH: it looks for the
            // server's socket as the local admin tools do (their own, else the system one).
            return vnt::RunPipeBridge(
                vnt::ManagerPipePath(line.pipePath ? line.pipePath->c_str() : nullptr), 0, 1);
        case Action::Run:
            break;
    }
    return RunService(line);
}
