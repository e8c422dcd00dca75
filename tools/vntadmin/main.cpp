// vntadmin: administers a running vntserver from the command line through its admin socket,
// locally or over SSH. See AdminUsage() for the commands and the exit codes.
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "adminsocket/AdminError.h"
#include "common/FileVersion.h"
#include "common/PipeKey.h"
#include "common/SecretInput.h"
#include "tools/adminlib/AdminClient.h"
#include "tools/adminlib/AdminSession.h"
#include "tools/adminlib/SettingTable.h"
#include "tools/vntadmin/AdminCommands.h"
#include "tools/vntadmin/AdminConnector.h"
#include "tools/vntadmin/AdminOptions.h"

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

int Run(const std::vector<std::string>& arguments) {
    vnt::AdminOptions options = vnt::ParseAdminOptions(arguments);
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
    ReadMissingSecret(options.command);
    vnt::AdminClient client(vnt::OpenAdminChannel(options));
    client.Connect(options.timeout);
    vnt::AdminSession session(client, options.timeout);
    vnt::AdminCommands commands(session, std::cout, std::cerr,
                                vnt::FileVersionText(vnt::RunningProgramFile()), AskOnTerminal);
    return commands.Run(options.command);
}

}  // namespace

int main(int argc, char** argv) {
    // A bridge or server that goes away must end the command with an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const vnt::AdminError& error) {
        std::cerr << "vntadmin: " << error.what() << '\n';
        if (error.Failure() == vnt::AdminFailure::Usage) std::cerr << '\n' << vnt::AdminUsage();
        return vnt::ExitCodeOf(error.Failure());
    } catch (const std::exception& error) {
        std::cerr << "vntadmin: " << error.what() << '\n';
        return vnt::ExitCodeOf(vnt::AdminFailure::CommandFailed);
    }
}
