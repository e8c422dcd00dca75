// SPDX-License-Identifier: GPL-3.0-or-later
// vntadmin: administers a running vntserver from the command line through its admin socket,
// locally or over SSH. See AdminUsage() for the commands and the exit codes.
#include <algorithm>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "adminsocket/AdminError.h"
#include "adminsocket/PipePath.h"
#include "client/admin/AdminClient.h"
#include "client/admin/AdminSession.h"
#include "client/admin/ServerState.h"
#include "common/FileVersion.h"
#include "common/PipeKey.h"
#include "common/SecretInput.h"
#include "tools/vntadmin/AdminCommands.h"
#include "tools/vntadmin/AdminConnector.h"
#include "tools/vntadmin/AdminOptions.h"
#include "tools/vntadmin/FailureHint.h"
#include "tools/vntadmin/HealthCheck.h"
#include "tools/vntadmin/JsonDocuments.h"
#include "tools/vntadmin/JsonSession.h"
#include "tools/vntadmin/JsonText.h"
#include "wire/SettingTable.h"

namespace {

// "set pass" without a value takes it from standard input, or asks for it on a terminal, so
// the password never stands on a command line where every user can see it.
void ReadMissingSecret(std::vector<std::string>& command) {
    if (command.size() != 2 || command[0] != "set") return;
    const vnt::Setting* setting = vnt::FindSetting(command[1]);
    if (!setting || !setting->secret) return;
    command.push_back(vnt::StdinIsTerminal()
                          ? vnt::ReadHiddenLine("New value of " + command[1] + ": ")
                          : vnt::FirstLine(std::cin));
}

// A yes/no question on the terminal; nobody to ask when standard input is not one.
std::optional<bool> AskOnTerminal(const std::string& question) {
    if (!vnt::StdinIsTerminal()) return std::nullopt;
    std::cerr << question << " [y/N] " << std::flush;
    const std::string answer = vnt::FirstLine(std::cin);
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
}

void PrintDocument(const vnt::JsonValue& document) {
    std::cout << vnt::WriteJson(document) << '\n' << std::flush;
}

// The local admin socket the options name; nothing for a server reached over SSH.
std::optional<std::filesystem::path> LocalSocket(const vnt::AdminOptions& options) {
    if (options.host) return std::nullopt;
    return vnt::ManagerPipePath(options.pipe ? options.pipe->c_str() : nullptr);
}

// A session speaks JSON only, its failure to connect included.
bool WantsJson(const vnt::AdminOptions& options) {
    return options.json || (!options.command.empty() && options.command.front() == "session");
}

// The check reports every failure, its own usage included, as its status line.
int RunHealthCheck(const vnt::AdminOptions& options, const std::string& ownVersion) {
    vnt::HealthReport report;
    try {
        const vnt::HealthLimits limits =
            vnt::ParseHealthArguments({options.command.begin() + 1, options.command.end()});
        vnt::AdminClient client(vnt::OpenAdminChannel(options));
        client.Connect(options.timeout);
        vnt::AdminSession session(client, options.timeout);
        const vnt::ServerState state =
            vnt::CollectServerState(session.Exchange(vnt::StatusQueries(ownVersion)));
        report = vnt::JudgeHealth(state, std::chrono::system_clock::now(), limits);
    } catch (const vnt::AdminError& error) {
        report = vnt::UnreachableHealth(error);
    }
    std::cout << report.line << '\n';
    return static_cast<int>(report.state);
}

int Run(const vnt::AdminOptions& options) {
    if (options.help) {
        std::cout << vnt::AdminUsage();
        return 0;
    }
    if (options.version) {
        std::cout << "vntadmin " << vnt::FileVersionText(vnt::RunningProgramFile()) << '\n';
        return 0;
    }
    try {
        vnt::ChoosePipeKey(options.pipeKey ? options.pipeKey->c_str() : nullptr);
    } catch (const std::invalid_argument& error) {
        throw vnt::AdminError(vnt::AdminFailure::Usage, error.what());
    }
    std::vector<std::string> command = options.command;
    ReadMissingSecret(command);
    const std::string ownVersion = vnt::FileVersionText(vnt::RunningProgramFile());
    if (command.front() == "check") return RunHealthCheck(options, ownVersion);
    if (command.front() == "session") {
        vnt::SessionOptions session;
        session.poll = vnt::ParseSessionArguments({command.begin() + 1, command.end()});
        session.timeout = options.timeout;
        session.ownVersion = ownVersion;
        vnt::AdminClient client(vnt::OpenAdminChannel(options));
        client.Connect(options.timeout);
        return vnt::RunJsonSession(client, session, std::cout);
    }
    vnt::AdminClient client(vnt::OpenAdminChannel(options));
    client.Connect(options.timeout);
    vnt::AdminSession session(client, options.timeout);
    vnt::AdminCommands commands(session, std::cout, std::cerr, ownVersion, AskOnTerminal);
    if (options.json) commands.SetDocumentSink(PrintDocument);
    return commands.Run(command);
}

int ReportFailure(const vnt::AdminError& error, const std::optional<vnt::AdminOptions>& options,
                  bool json) {
    if (json) {
        const auto socket = options ? LocalSocket(*options) : std::nullopt;
        PrintDocument(vnt::ErrorDocument(error.Failure(), error.what(),
                                         vnt::FailureHint(error.Failure(), socket)));
    } else {
        std::cerr << "vntadmin: " << error.what() << '\n';
        if (error.Failure() == vnt::AdminFailure::Usage) std::cerr << '\n' << vnt::AdminUsage();
    }
    return vnt::ExitCodeOf(error.Failure());
}

}  // namespace

int main(int argc, char** argv) {
    // A bridge or server that goes away must end the command with an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Guessed before the options are read, so that an error in them is reported as JSON too.
    const bool json = std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
    std::optional<vnt::AdminOptions> options;
    try {
        options = vnt::ParseAdminOptions(arguments);
        return Run(*options);
    } catch (const vnt::AdminError& error) {
        return ReportFailure(error, options, options ? WantsJson(*options) : json);
    } catch (const std::exception& error) {
        return ReportFailure(vnt::AdminError(vnt::AdminFailure::CommandFailed, error.what()),
                             options, options ? WantsJson(*options) : json);
    }
}
