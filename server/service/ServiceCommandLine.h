// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of vntserver: options, the INSTALL/UNINSTALL switches and the pipe-bridge
// subcommand. Parsing is pure; main() acts on the result.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/service/JournalMirror.h"

namespace vnt {

struct ServiceCommandLine {
    enum class Action { Run, Install, Uninstall, PipeBridge, Version, Help };
    Action action = Action::Run;
    bool silent = false;
    std::optional<std::string> dataDir, documentsDir, pipePath, pipeKey, codePage, adminGroup;
    std::optional<std::string> pipeKeyFile;
    // Whom a server started as root serves as (default vantor; "root" keeps root).
    std::optional<std::string> user;
    uint32_t watchdogIntervalMs = 60000;
    uint32_t silenceLimitMs = 900000;
    uint32_t unregisteredLimitS = 60;
    uint32_t uploadStallLimitMs = 60000;
    uint32_t maxUnregisteredPerAddress = 64;
    uint32_t maxKnownClients = 100000;
    bool firewall = true;
    JournalMirror::Scope journal = JournalMirror::Scope::Events;
    // Every argument after the program name, as the log shows it (a pipe key and its file
    // masked).
    std::vector<std::string> loggedArguments;
};

// Throws std::invalid_argument with a message for the user on an unknown option or a missing
// or malformed value.
ServiceCommandLine ParseServiceCommandLine(const std::vector<std::string>& arguments);

const char* ServiceUsage();

}  // namespace vnt
