// SPDX-License-Identifier: GPL-3.0-or-later
// vntclient: a command-line workstation client of vntserver's TCP protocol.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "common/FileVersion.h"
#include "common/PipeKey.h"
#include "tools/vntclient/ClientCommandLine.h"
#include "tools/vntclient/ClientCommands.h"
#include "tools/vntclient/ClientDefaults.h"

namespace {

// Runs one client command: parses the arguments, answers help and version requests itself, and
// otherwise settles the pipe key and settings before RunClientCommand takes over. The result of
// that call becomes the exit code. stopRequested is the one thing the signal handler writes, and
// RunClientCommand is handed it as well.
std::atomic<bool> stopRequested{false};

void RequestStop(int) {
    stopRequested = true;
}

// SIGINT and SIGTERM end lock and watch in order (lock releases what it holds).
void InstallStopHandlers() {
    // The braces zero sa_flags, so SA_RESTART is off and a signal makes a blocking read return
    // with EINTR instead of resuming.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Writing to a connection the peer has closed then fails with EPIPE instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vnt::client;
    // Declared outside the try because the catch block reads line.command. When parsing throws,
    // the assignment never happens and line still holds its initial values.
    ClientCommandLine line;
    ClientSettings settings;
    try {
        line = ParseClientCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (line.help) {
            std::cout << ClientUsage(line.command);
            return static_cast<int>(ExitCode::Ok);
        }
        if (line.version) {
            std::cout << "vntclient " << vnt::FileVersionText(vnt::RunningProgramFile()) << '\n';
            return static_cast<int>(ExitCode::Ok);
        }
        vnt::ChoosePipeKey(line.pipeKey ? line.pipeKey->c_str() : nullptr);
        settings = SettingsFrom(line);
    } catch (const std::exception& e) {
        std::cerr << "vntclient: " << e.what() << "\n\n" << ClientUsage(line.command);
        return static_cast<int>(ExitCode::Usage);
    }
    if (line.password) {
        std::cerr << "vntclient: warning: a password on the command line can be seen by every "
                     "user of this computer; use --password-file or $VANTOR_PASSWORD\n";
    }
    InstallStopHandlers();
    return static_cast<int>(RunClientCommand(line, settings, std::cout, std::cerr, stopRequested));
}
