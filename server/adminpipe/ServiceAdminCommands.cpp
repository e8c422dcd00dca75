// SPDX-License-Identifier: GPL-3.0-or-later
// Service and status: the lifecycle of the network servers, the client count and list, the
// log, and what the service reports about itself.
#include <array>
#include <charconv>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "common/FileVersion.h"
#include "common/VersionNumber.h"
#include "server/adminpipe/AdminArguments.h"
#include "server/adminpipe/AdminCommandGroups.h"
#include "server/service/FileFreshness.h"
#include "server/service/VantorService.h"
#include "wire/AdminWords.h"

namespace vnt {
namespace {

// Managers older than this cannot talk to this server.
constexpr int32_t kOldestIncompatibleManager = 8000011;

void Start(VantorService& service, const AdminRequest&) {
    service.StartServers();
}

void Stop(VantorService& service, const AdminRequest&) {
    service.StopServers();
}

// The reply is sent only after RestartServers has returned; if that throws, no kDone goes out.
void Restart(VantorService& service, const AdminRequest& request) {
    service.RestartServers();
    service.NotifyManager(admin::Reply(request.message, admin::kDone));
}

void ClientCount(VantorService& service, const AdminRequest& request) {
    int count;
    {
        // The shared lock covers just the reading of the count and is released before the manager
        // is notified.
        std::shared_lock lock(service.Registry().ServerLock());
        count = service.Registry().Clients().ConnectedCount();
    }
    service.NotifyManager(admin::Reply(request.message, std::to_string(count)));
}

// Works in two steps. Under the shared lock it reports the known clients and copies the blocked
// IDs; once the lock is released it sends the blocked ones. The manager therefore gets all blocked
// entries after the known clients.
void ClientList(VantorService& service, const AdminRequest&) {
    std::vector<std::string> blocked;
    {
        std::shared_lock lock(service.Registry().ServerLock());
        ClientRegistry& clients = service.Registry().Clients();
        // Each entry's record is followed by whether it holds the current phrase file.
        for (int index = 0; index < clients.Count(); ++index) {
            // These two calls run with the server lock already held by this function, and their
            // order keeps each freshness report directly behind its client's record.
            service.Registry().ClientToCM_Locked(index);
            ReportFreshness_Locked(service, index);
        }
        for (int index = 0; index < clients.BlocksCount(); ++index)
            blocked.push_back(clients.BlockedID(index));
    }
    for (const std::string& id : blocked) service.Registry().BlockedClientToCM(id);
}

// Sends one kLogLine message per line, in the order given; an empty list sends nothing.
void SendLogLines(VantorService& service, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        service.NotifyManager(admin::Reply(admin::kLogLine, line));
}

void Log(VantorService& service, const AdminRequest&) {
    SendLogLines(service, service.Log().Lines());
}

// A count that is not a plain decimal number is taken as nothing seen: the whole log follows.
uint64_t SeenCount(std::string_view text) {
    uint64_t seen = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seen);
    // Both checks are needed: "120" gives 120, while "120x" parses without an error but stops
    // before the end and gives 0. Empty text, a minus sign or a number too large for 64 bits is an
    // error and gives 0 too.
    return error == std::errc() && end == text.data() + text.size() ? seen : 0;
}

// The lines go first and the count last, so the count also marks the end of the answer. It comes
// from the same LinesAfter call as the lines; reading it again after sending could count lines
// that were logged meanwhile and not sent.
void LogSince(VantorService& service, const AdminRequest& request) {
    const ServerLog::Tail tail = service.Log().LinesAfter(SeenCount(request.argument));
    SendLogLines(service, tail.lines);
    service.NotifyManager(ReplyTo(request, std::to_string(tail.written)));
}

// Answers with the bare start or stop word instead of a reply built from the request, judged by
// whether the TCP server is listening now.
void Running(VantorService& service, const AdminRequest&) {
    service.NotifyManager(service.TcpServerListening() ? admin::kStart : admin::kStop);
}

void TcpOk(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, BoolText(service.CouldBind())));
}

void Version(VantorService& service, const AdminRequest& request) {
    std::filesystem::path program = service.Paths().programFile;
    // A program file set in the paths takes precedence; the running executable is asked for only
    // when none is set.
    if (program.empty()) program = RunningProgramFile();
    service.NotifyManager(ReplyTo(request, FileVersionText(program)));
}

void Compatible(VantorService& service, const AdminRequest& request) {
    // The comparison is strict: a version that converts to 8000011 is answered with
    // kNotCompatible, one that converts to 8000012 with kCompatible.
    bool compatible = VersionToInt(3, request.argument) > kOldestIncompatibleManager;
    service.NotifyManager(compatible ? admin::kCompatible : admin::kNotCompatible);
}

void Addresses(VantorService& service, const AdminRequest& request) {
    std::string joined;
    for (const std::string& address : service.LocalAddresses()) {
        // The comma goes before every address but the first, so a single address has none and an
        // empty list gives an empty reply.
        if (!joined.empty()) joined += ',';
        joined += address;
    }
    service.NotifyManager(ReplyTo(request, joined));
}

void LogPath(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, service.Log().LogPath().string()));
}

void ConfigPath(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, service.Settings().ConfigPath().string()));
}

void ReloadSettings(VantorService& service, const AdminRequest&) {
    service.Settings().Save();
    service.Settings().Load();
}

constexpr std::array kCommands{
    AdminCommand{admin::kStart, Start},
    AdminCommand{admin::kStop, Stop},
    AdminCommand{admin::kRestart, Restart},
    AdminCommand{admin::kClientCount, ClientCount},
    AdminCommand{admin::kClientList, ClientList},
    AdminCommand{admin::kGetLog, Log},
    AdminCommand{admin::kGetLogSince, LogSince},
    AdminCommand{admin::kGetCompatible, Compatible},
    AdminCommand{admin::kReloadSettings, ReloadSettings},
};

// These handlers are found by SettingId, whereas kCommands pairs a command word with its handler;
// a new status value belongs here, a new command word there.
constexpr std::array kHandlers{
    SettingHandlers{SettingId::Version, Version},
    SettingHandlers{SettingId::Running, Running},
    SettingHandlers{SettingId::TcpOk, TcpOk},
    SettingHandlers{SettingId::Addresses, Addresses},
    SettingHandlers{SettingId::LogPath, LogPath},
    SettingHandlers{SettingId::ConfigPath, ConfigPath},
};

}  // namespace

// The span refers to a constexpr array at namespace scope, so it stays valid for the whole run and
// callers need no copy.
std::span<const SettingHandlers> ServiceSettingHandlers() {
    return kHandlers;
}

std::span<const AdminCommand> ServiceAdminCommands() {
    return kCommands;
}

}  // namespace vnt
