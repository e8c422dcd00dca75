// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/AdminOptions.h"

#include "adminsocket/AdminError.h"
#include "wire/DecimalText.h"
#include "wire/SettingTable.h"

namespace vnt {
namespace {

// Local to this file, because AdminCommands.cpp defines a function with the same signature in vnt.
// Declaring that one here as well would make the calls ambiguous.
AdminError UsageError(const std::string& what) {
    return AdminError(AdminFailure::Usage, what);
}

}  // namespace

// Expects the words after the program name; the program name itself would be taken for the
// command.
AdminOptions ParseAdminOptions(const std::vector<std::string>& arguments) {
    AdminOptions options;
    size_t at = 0;
    // Moves at on to the value, and the loop then steps past it: with {"--pipe", "/tmp/a",
    // "status"}, at goes from 0 to 1 here and to 2 in the loop. The next word is taken whatever it
    // looks like, so "--pipe --json" makes "--json" the path.
    auto value = [&](const std::string& option) -> std::string {
        if (at + 1 >= arguments.size()) throw UsageError(option + " needs a value");
        return arguments[++at];
    };
    for (; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "--pipe") {
            options.pipe = value(argument);
        } else if (argument == "--host") {
            options.host = value(argument);
        } else if (argument == "--pipe-key") {
            options.pipeKey = value(argument);
        } else if (argument == "--timeout") {
            std::optional<int32_t> seconds = ParseDecimal(value(argument));
            // Zero is refused as well as negative numbers and text that is no number. The missing
            // number is tested first, since the comparison dereferences it.
            if (!seconds || *seconds <= 0)
                throw UsageError("--timeout needs a positive number of seconds");
            options.timeout = std::chrono::seconds(*seconds);
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument.starts_with("--") && options.command.empty()) {
            throw UsageError("unknown option " + argument);
        } else {
            // The first word that is no option ends the parsing, and everything from there on goes
            // to the command untouched. That lets "log --follow" keep its own option, and it means
            // that "--json status" sets json while "status --json" hands "--json" to the command.
            options.command.assign(arguments.begin() + static_cast<long>(at), arguments.end());
            break;
        }
    }
    // Checked after the loop, so the order in which the two options were given does not matter.
    if (options.pipe && options.host) throw UsageError("give either --pipe or --host, not both");
    // Help and version are complete requests by themselves; anything else needs a command.
    if (options.command.empty() && !options.help && !options.version)
        throw UsageError("no command given");
    return options;
}

namespace {

// "Settings:" and "Read-only values for get:" with the names of the setting table, wrapped.
std::string SettingNames() {
    constexpr size_t kWidth = 90;
    std::string text;
    for (const bool settable : {true, false}) {
        std::string line = settable ? "Settings:" : "Read-only values for get:";
        // Each number is the heading's length plus one: "Settings:" has 9 characters and
        // "Read-only values for get:" has 25. A wrapped line starts with indent - 1 spaces and
        // gets one more before the name, so its names line up under the first name of the heading
        // line.
        const size_t indent = settable ? 10 : 26;
        for (const Setting& setting : Settings()) {
            // The first pass skips entries without a setter and the second skips those with one,
            // so an offered entry is listed under exactly one heading.
            if (!IsOffered(setting) || setting.setter.empty() == settable) continue;
            // The 1 stands for the space before the name. At 85 characters a name of 4 still fits,
            // as 85 + 1 + 4 is 90, while a name of 5 starts a new line.
            if (line.size() + 1 + setting.name.size() > kWidth) {
                text += line + '\n';
                line = std::string(indent - 1, ' ');
            }
            line += ' ';
            line += setting.name;
        }
        // The loop writes a line out only when it wraps, so the last one has to be added here.
        text += line + '\n';
    }
    return text;
}

}  // namespace

// The setting names come from the table and follow its changes. The commands, options and exit
// codes are fixed text, which must be edited by hand along with the code that handles them.
std::string AdminUsage() {
    return "Usage: vntadmin [--pipe PATH | --host HOST] [--pipe-key KEY] [--timeout SECONDS]\n"
           "                [--json] COMMAND [ARGUMENTS]\n"
           "       vntadmin --help | --version\n"
           "\n"
           "Administers a running vntserver through its admin socket (--pipe, else $VANTOR_PIPE,\n"
           "else the default path), or on another computer through \"ssh HOST vntserver\n"
           "pipe-bridge\" (--host; $VANTOR_SSH names another ssh program, $VANTOR_SSH_OPTIONS\n"
           "adds ssh options, split at white space, e.g. \"-F FILE\" or \"-p PORT\").\n"
           "\n"
           "Commands:\n"
           "  status                      the server's state\n"
           "  clients                     the known and blocked clients\n"
           "  log [--follow]              the server log (--follow: keep printing new lines)\n"
           "  get NAME                    one setting or state value\n"
           "  set NAME VALUE              change a setting\n"
           "  set pass                    change the password, read from standard input\n"
           "                              (asked without echo on a terminal)\n"
           "  grant write|config ID       give a client a right\n"
           "  revoke write|config ID      take a right away\n"
           "  block ID | unblock ID       block or unblock a client\n"
           "  remove ID                   forget a client that is not connected\n"
           "  start | stop | restart      the server's TCP and UDP servers\n"
           "  backups                     the phrase file's backups, newest first\n"
           "  restore NAME [--yes]        put a backup in place of the phrase file (asks first\n"
           "                              on a terminal; elsewhere only with --yes)\n"
           "  release-lock [ID]           free the edit lock (only if ID holds it, when given)\n"
           "  acknowledge-damage          after a damaged clients.txt or block.txt: let new\n"
           "                              clients have the default rights again\n"
           "  raw MESSAGE...              send admin messages and print every reply\n"
           "  session [--poll MS]         JSON requests on standard input, answers and events on\n"
           "                              standard output, over one connection\n"
           "  check [--lock-warning S] [--lock-critical S]\n"
           "                              a monitoring check: one status line, exit 0 OK,\n"
           "                              1 WARNING, 2 CRITICAL, 3 UNKNOWN\n"
           "\n"
           "--json: every command prints one JSON document (errors as {\"error\": {...}});\n"
           "see vntadmin(1) for the keys.\n"
           "\n" +
           SettingNames() +
           "\n"
           "Exit codes: 0 done, 1 the command failed, 2 usage, 3 no server, 4 busy (another\n"
           "manager is connected), 5 not allowed, 6 time-out, 7 connection lost, 8 vntserver is\n"
           "not installed on the host.\n";
}

}  // namespace vnt
