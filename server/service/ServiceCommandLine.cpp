// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/ServiceCommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace vnt {
namespace {

std::string Upper(std::string text) {
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return text;
}

// "/INSTALL", "-install", ... -> "INSTALL"; anything else -> empty.
std::string ServiceSwitch(const std::string& argument) {
    // A lone "/" or "-" has no word after it and is turned away here, before substr and the
    // comparison.
    if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) return {};
    std::string word = Upper(argument.substr(1));
    // Only one leading character was removed, so "--install" arrives here as "-INSTALL", matches
    // nothing and ends up as an unknown option in the parser.
    return (word == "INSTALL" || word == "UNINSTALL" || word == "SILENT") ? word : "";
}

// Accepts plain decimal digits from 1 to 4294967295 and throws for everything else. The unit
// serves only the wording of the message.
uint32_t Positive(const std::string& option, const std::string& text, const char* unit) {
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Three different failures meet here. "abc" or "4294967296" sets error (no digits, or too
    // large for 32 bits); "10s" parses as 10 but stops at the "s", so end falls short of the
    // text's end; "0" parses cleanly and is refused by value. A leading "+", "-" or space also
    // fails, since from_chars skips none of them for an unsigned type.
    if (error != std::errc() || end != text.data() + text.size() || value == 0) {
        throw std::invalid_argument(option + " needs a positive number of " + unit + ", not \"" +
                                    text + "\"");
    }
    return value;
}

uint32_t Milliseconds(const std::string& option, const std::string& text) {
    return Positive(option, text, "milliseconds");
}

JournalMirror::Scope JournalScope(const std::string& option, const std::string& text) {
    // The scope names are known to JournalScopeNamed alone; a new name must also go into the
    // message below and into ServiceUsage.
    if (const auto scope = JournalScopeNamed(text)) return *scope;
    throw std::invalid_argument(option + " needs events, all or none, not \"" + text + "\"");
}

}  // namespace

// Walks the arguments once, from left to right, and stops with an exception at the first one it
// cannot use. A repeated option overwrites its earlier value, and the action works the same way:
// "--help --version" yields Version. With no action word the result keeps Action::Run.
ServiceCommandLine ParseServiceCommandLine(const std::vector<std::string>& arguments) {
    ServiceCommandLine line;
    // Fetches the value that belongs to the option at i and moves i onto it, so the loop's own
    // increment then steps past it. The next argument is taken whatever it looks like: "--pipe
    // --help" makes "--help" the pipe path and shows no help.
    auto value = [&](size_t& i) -> std::string {
        if (i + 1 >= arguments.size()) {
            throw std::invalid_argument(arguments[i] + " needs a value");
        }
        // This must be worked out before i moves on, while arguments[i] is still the option's
        // name. An option added later whose value must not reach the log belongs in this test.
        const bool secret = arguments[i] == "--pipe-key" || arguments[i] == "--pipe-key-file";
        // Logging the value here, right after the loop logged its option, keeps the original
        // order: "--pipe-key abc" becomes "--pipe-key" followed by "***".
        line.loggedArguments.push_back(secret ? "***" : arguments[i + 1]);
        return arguments[++i];
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        // The reference stays on the option even after value(i) has advanced i, so calls such as
        // Milliseconds(argument, value(i)) name the option in their messages whichever parameter
        // is evaluated first.
        const std::string& argument = arguments[i];
        line.loggedArguments.push_back(argument);
        // The subcommand counts only as the very first argument; in a later position "pipe-bridge"
        // falls through the whole chain and is reported as an unknown option.
        if (i == 0 && argument == "pipe-bridge")
            line.action = ServiceCommandLine::Action::PipeBridge;
        else if (argument == "--data-dir")
            line.dataDir = value(i);
        else if (argument == "--documents-dir")
            line.documentsDir = value(i);
        else if (argument == "--pipe")
            line.pipePath = value(i);
        else if (argument == "--pipe-key")
            line.pipeKey = value(i);
        else if (argument == "--pipe-key-file")
            line.pipeKeyFile = value(i);
        else if (argument == "--codepage")
            line.codePage = value(i);
        else if (argument == "--admin-group")
            line.adminGroup = value(i);
        else if (argument == "--user")
            line.user = value(i);
        else if (argument == "--watchdog-interval")
            line.watchdogIntervalMs = Milliseconds(argument, value(i));
        else if (argument == "--silence-limit")
            line.silenceLimitMs = Milliseconds(argument, value(i));
        else if (argument == "--unregistered-limit")
            line.unregisteredLimitS = Positive(argument, value(i), "seconds");
        else if (argument == "--upload-stall-limit")
            line.uploadStallLimitMs = Milliseconds(argument, value(i));
        else if (argument == "--max-unregistered-per-address")
            line.maxUnregisteredPerAddress = Positive(argument, value(i), "connections");
        else if (argument == "--max-known-clients")
            line.maxKnownClients = Positive(argument, value(i), "clients");
        else if (argument == "--no-firewall")
            line.firewall = false;
        else if (argument == "--journal")
            line.journal = JournalScope(argument, value(i));
        else if (argument == "--version")
            line.action = ServiceCommandLine::Action::Version;
        else if (argument == "--help" || argument == "-h")
            line.action = ServiceCommandLine::Action::Help;
        else if (auto word = ServiceSwitch(argument); word == "INSTALL")
            line.action = ServiceCommandLine::Action::Install;
        else if (word == "UNINSTALL")
            line.action = ServiceCommandLine::Action::Uninstall;
        else if (word == "SILENT")
            line.silent = true;
        else
            throw std::invalid_argument("unknown option \"" + argument + "\"");
    }
    return line;
}

// The defaults quoted in this text are typed by hand and not taken from the ServiceCommandLine
// initializers: 60000, 900000, 60, 60000, 64 and 100000 stand in both places and have to be
// changed together.
const char* ServiceUsage() {
    return "Usage: vntserver [options]\n"
           "       vntserver -install [-silent] | -uninstall [-silent]\n"
           "       vntserver pipe-bridge [--pipe PATH]\n"
           "\n"
           "Runs the Vantor server in the foreground until SIGTERM or SIGINT; SIGHUP re-reads\n"
           "config.ini and applies changed ports.\n"
           "\n"
           "Options:\n"
           "  --data-dir DIR            folder of config.ini, log.txt, block.txt "
           "($VANTOR_DATA_DIR)\n"
           "  --documents-dir DIR       folder of the default phrase file ($VANTOR_DOCUMENTS_DIR)\n"
           "  --pipe PATH               admin socket ($VANTOR_PIPE)\n"
           "  --pipe-key KEY            shared 18-character key ($VANTOR_PIPE_KEY)\n"
           "  --pipe-key-file FILE      the shared key from the first line of FILE\n"
           "  --codepage NAME           code page of peers' text, default windows-1252 "
           "($VANTOR_CODEPAGE)\n"
           "  --admin-group NAME        group allowed on the admin socket, default vantor "
           "($VANTOR_ADMIN_GROUP)\n"
           "  --user NAME               started as root, serve with the rights of user NAME\n"
           "                            (default vantor): root creates the missing data, phrase\n"
           "                            file and admin socket folders for it and switches to it\n"
           "                            before the service starts, keeping only the right to\n"
           "                            bind ports below 1024. Without such a user a start as\n"
           "                            root is refused; --user root serves as root\n"
           "  --watchdog-interval MS    how often silent clients are checked (default 60000)\n"
           "  --silence-limit MS        silence after which a client is dropped (default 900000)\n"
           "  --unregistered-limit S    silence after which a connection that has not registered\n"
           "                            is closed (default 60)\n"
           "  --upload-stall-limit MS   an upload that moves less than 1 KiB in this time ends\n"
           "                            its connection, freeing the edit lock (default 60000)\n"
           "  --max-unregistered-per-address N\n"
           "                            connections from one address that have not registered;\n"
           "                            further ones are closed at once (default 64)\n"
           "  --max-known-clients N     known clients kept; registering a new one beyond is\n"
           "                            refused (default 100000)\n"
           "  --no-firewall             do not ask the host firewall to admit the ports\n"
           "  --journal WHAT            log lines also written to standard error (the journal\n"
           "                            under systemd): events (default: everything but the\n"
           "                            clients' requests and answers), all, or none\n"
           "  --version                 print the version and exit\n"
           "  --help                    print this text and exit\n"
           "\n"
           "  -install / -uninstall     write or remove the systemd unit vantor-server.service\n"
           "                            (also /INSTALL, any case; -silent prints nothing)\n";
}

}  // namespace vnt
