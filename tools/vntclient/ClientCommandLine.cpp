// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntclient/ClientCommandLine.h"

#include <charconv>
#include <map>

namespace vnt::client {

namespace {

// Turns the argument list into a ClientCommandLine in one pass from left to right, and holds the
// help texts. The parser sets plain flags itself, passes options with a value to ApplyValueOption
// and leaves other words to TakePositional, which takes the command first and then its FILE. Rules
// that join several arguments wait for Check after the loop, because an option may stand before
// the command it belongs to. Bad input leaves as a UsageError whose message is meant for the user.
const std::map<std::string, ClientCommand>& CommandNames() {
    static const std::map<std::string, ClientCommand> names = {
        {"status", ClientCommand::Status}, {"get", ClientCommand::Get},
        {"put", ClientCommand::Put},       {"lock", ClientCommand::Lock},
        {"unlock", ClientCommand::Unlock}, {"version", ClientCommand::Version},
        {"watch", ClientCommand::Watch},
    };
    return names;
}

// Accepts the whole text or nothing: "80x" fails because the parse stops before the end, an empty
// text or an overflow sets error, and from_chars takes no leading space or plus sign. Both bounds
// are allowed, so a port of 65535 passes and 65536 is refused.
int ParseNumber(const std::string& option, const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw UsageError(option + " needs a number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not \"" + text + "\"");
    }
    return value;
}

// Decides both whether a second word is accepted (TakePositional) and whether it is required
// (Check). A new command with a FILE must be added here, or its file is refused as an unexpected
// argument.
bool TakesFile(ClientCommand command) {
    return command == ClientCommand::Get || command == ClientCommand::Put ||
           command == ClientCommand::Watch;
}

// Options that take a value, and where the value goes.
bool ApplyValueOption(ClientCommandLine& line, const std::string& option,
                      const std::string& value) {
    if (option == "--host") {
        line.host = value;
    } else if (option == "--port") {
        line.port = ParseNumber(option, value, 1, 65535);
    } else if (option == "--password") {
        line.password = value;
    } else if (option == "--password-file") {
        line.passwordFile = value;
    } else if (option == "--user") {
        line.user = value;
    } else if (option == "--workgroup") {
        line.workgroup = value;
    } else if (option == "--computer") {
        line.computer = value;
    } else if (option == "--client-version") {
        line.clientVersion = value;
    } else if (option == "--pipe-key") {
        line.pipeKey = value;
    } else if (option == "--interval") {
        // From one second to one day.
        line.intervalSeconds = ParseNumber(option, value, 1, 86400);
    } else {
        // False means only that the name is unknown; a bad value for a known option has already
        // thrown in ParseNumber.
        return false;
    }
    return true;
}

// What a word means depends on the words before it. In "put a b", put sets the command, a becomes
// the file and b is refused; in "status a" the a is refused at once, as status takes no file. An
// empty word leaves line.file empty and so counts as no FILE.
void TakePositional(ClientCommandLine& line, const std::string& argument) {
    if (line.command == ClientCommand::None) {
        const auto found = CommandNames().find(argument);
        if (found == CommandNames().end()) throw UsageError("unknown command \"" + argument + "\"");
        line.command = found->second;
    } else if (TakesFile(line.command) && line.file.empty()) {
        line.file = argument;
    } else {
        throw UsageError("unexpected argument \"" + argument + "\"");
    }
}

// Help and the --version flag skip the remaining rules, so "get --help" works without a FILE. The
// flag line.version is separate from ClientCommand::Version, which is checked like other commands.
// intervalGiven is passed in because intervalSeconds holds 60 both by default and after
// "--interval 60".
void Check(const ClientCommandLine& line, bool intervalGiven) {
    if (line.help || line.version) return;
    if (line.command == ClientCommand::None) throw UsageError("no command given");
    if (line.password && line.passwordFile) {
        throw UsageError("--password and --password-file exclude each other");
    }
    if (TakesFile(line.command) && line.file.empty()) throw UsageError("no FILE given");
    if (line.reload && line.command != ClientCommand::Get) {
        throw UsageError("--reload belongs to the get command");
    }
    if (intervalGiven && line.command != ClientCommand::Watch) {
        throw UsageError("--interval belongs to the watch command");
    }
}

}  // namespace

// A repeated option overwrites the earlier value. Only "-h" is known with a single dash; another
// word such as "-x" goes to TakePositional and is read as a command or FILE.
ClientCommandLine ParseClientCommandLine(const std::vector<std::string>& arguments) {
    ClientCommandLine line;
    bool intervalGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            line.help = true;
        } else if (argument == "--version") {
            line.version = true;
        } else if (argument == "--reload") {
            line.reload = true;
        } else if (argument.starts_with("--")) {
            const size_t equals = argument.find('=');
            // Splits at the first equals sign only, so a value may contain more of them:
            // "--password=a=b" gives "--password" and "a=b". Without one, equals is npos and
            // substr returns the whole argument.
            const std::string option = argument.substr(0, equals);
            std::string value;
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // The next argument is the value whatever it looks like, so "--user --help" sets
                // the user to "--help". Advancing i keeps it from being parsed again.
                value = arguments[++i];
            } else {
                throw UsageError(option + " needs a value");
            }
            // The value is fetched before the name is checked, so an unknown option at the very
            // end is reported as needing a value.
            if (!ApplyValueOption(line, option, value)) {
                throw UsageError("unknown option \"" + option + "\"");
            }
            intervalGiven |= option == "--interval";
        } else {
            TakePositional(line, argument);
        }
    }
    Check(line, intervalGiven);
    return line;
}

// None leaves the switch for the program's general text. With no default label, a compiler can
// warn when a new command lacks its case. The defaults quoted in the texts are plain words: host,
// port and interval must be kept equal to the initial values in ClientCommandLine.
std::string ClientUsage(ClientCommand command) {
    switch (command) {
        case ClientCommand::Status:
            return "Usage: vntclient [OPTIONS] status\n"
                   "Registers and shows the phrase file's state (free, read-only, or who edits\n"
                   "it) and this client's write and configuration access.\n";
        case ClientCommand::Get:
            return "Usage: vntclient [OPTIONS] get [--reload] FILE\n"
                   "Downloads the phrase file into FILE (replaced whole) when it changed since\n"
                   "this client's last download; --reload downloads it in any case.\n";
        case ClientCommand::Put:
            return "Usage: vntclient [OPTIONS] put FILE\n"
                   "Uploads FILE as the new phrase file: checks it is free, takes the edit\n"
                   "lock, sends the file and releases the lock.\n";
        case ClientCommand::Lock:
            return "Usage: vntclient [OPTIONS] lock\n"
                   "Takes the edit lock and holds it until this program is stopped (Ctrl+C or\n"
                   "SIGTERM); the lock ends with the connection.\n";
        case ClientCommand::Unlock:
            return "Usage: vntclient [OPTIONS] unlock\n"
                   "Releases the edit lock if this client holds it.\n";
        case ClientCommand::Version:
            return "Usage: vntclient [OPTIONS] version\n"
                   "Shows the server program's version.\n";
        case ClientCommand::Watch:
            return "Usage: vntclient [OPTIONS] watch FILE [--interval S]\n"
                   "Keeps FILE a current copy of the phrase file: asks every S seconds\n"
                   "(default 60) and replaces FILE whole when the server sends it. Runs until\n"
                   "stopped (Ctrl+C or SIGTERM).\n";
        case ClientCommand::None:
            break;
    }
    return "Usage: vntclient [OPTIONS] COMMAND [ARGS]\n"
           "A workstation client of vntserver's TCP protocol.\n"
           "\n"
           "Commands: status, get [--reload] FILE, put FILE, lock, unlock, version,\n"
           "          watch FILE [--interval S]   (COMMAND --help tells more)\n"
           "\n"
           "Options:\n"
           "  --host H             server name or address (default localhost)\n"
           "  --port P             TCP port (default 1026)\n"
           "  --password-file FILE server password, when it asks for one: the file's first\n"
           "                       line (else $VANTOR_PASSWORD, else asked on the terminal)\n"
           "  --password PW        the same, but visible to every user of this computer\n"
           "  --user U             user name (default: the login name)\n"
           "  --workgroup W        workgroup (default WORKGROUP)\n"
           "  --computer C         computer name (default: the host name)\n"
           "  --client-version V   version reported when registering (default 8.1.0)\n"
           "  --pipe-key KEY       the shared 18-character key (else $VANTOR_PIPE_KEY)\n"
           "  --help               this text\n"
           "  --version            this program's version (the command version: the server's)\n"
           "\n"
           "Exit codes:\n"
           "   0 done                         8 the file is being edited by another client\n"
           "   1 bad command line             9 the file is read-only\n"
           "   2 server unreachable or lost  10 no write access\n"
           "   3 wrong or missing password   11 the server could not store the upload\n"
           "   4 client version refused      12 local file cannot be read or written\n"
           "   5 this client is blocked      13 unexpected reply\n"
           "   6 same client already         14 the server does not transfer the file\n"
           "     connected                   15 the server has not finished starting\n"
           "   7 not registered\n";
}

}  // namespace vnt::client
