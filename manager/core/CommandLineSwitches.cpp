// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/CommandLineSwitches.h"

#include <stdexcept>

#include "manager/core/ServerLocation.h"

namespace vnt::manager {
namespace {

// Each of these takes the next argument as its value. ParseCommandLine needs the list to step over
// that value; an option missing here would be reported as unknown.
const QStringList kOptionsWithValue = {"--pipe", "--pipe-key"};

// Sets the switch the argument names; false when it names none.
bool TakeSwitch(const QString& argument, CommandLineSwitches& switches) {
    // Only the single-dash switches are compared in lower case. "-DEBUG" works, but "--HELP"
    // matches nothing here and ends up as an unknown option.
    const QString lower = argument.toLower();
    if (lower == QLatin1String("-debug"))
        switches.debug = true;
    else if (lower == QLatin1String("-block"))
        switches.block = true;
    else if (lower == QLatin1String("-local"))
        switches.local = true;
    else if (argument == QLatin1String("--help"))
        switches.help = true;
    else if (argument == QLatin1String("--version"))
        switches.version = true;
    else
        return false;
    return true;
}

}  // namespace

CommandLineSwitches ParseCommandLine(const QStringList& arguments) {
    CommandLineSwitches switches;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const QString& argument = arguments[at];
        if (TakeSwitch(argument, switches)) continue;
        if (kOptionsWithValue.contains(argument)) {
            // Stepping over the value keeps it from being read as a switch: in "--pipe --help" the
            // second word is a value, so help stays off. If the value is missing, the index just
            // passes the end and the loop stops.
            ++at;  // its value; a missing one is reported below
        } else if (argument.startsWith(QLatin1String("--")) && switches.error.isEmpty()) {
            // Only the first unknown option is kept. The loop goes on, so a later "--help" is
            // still noticed.
            switches.error = "unknown option " + argument;
        }
    }
    // Leaves before the connection options take effect, so pipePath stays empty in these cases.
    if (switches.help || switches.version || !switches.error.isEmpty()) return switches;
    try {
        // Reads the full argument list again for the values skipped above. When it throws,
        // pipePath stays empty and the exception's text becomes the error.
        switches.pipePath = ApplyConnectionOptions(arguments);
    } catch (const std::invalid_argument& error) {
        switches.error = QString::fromUtf8(error.what());
    }
    return switches;
}

QString UsageText() {
    return QStringLiteral(
        "Usage: vntmanager [options]\n"
        "The Vantor Client Manager: administers a Vantor server and its workstation clients.\n"
        "\n"
        "Options (the single-dash switches in any letter case):\n"
        "  -debug           show the Debug page and write the debug trace to cmlog.txt on\n"
        "                   the desktop\n"
        "  -block           offer the Block and Unblock buttons on the Monitor page\n"
        "  -local           offer the phrase file mode choice on the Phrases page\n"
        "  --pipe PATH      the local server's admin socket\n"
        "  --pipe-key KEY   the 18-character key of the admin channel\n"
        "  --help           show this text and exit\n"
        "  --version        show the program's version and exit\n"
        "\n"
        "Environment:\n"
        "  VANTOR_PIPE          the local admin socket when --pipe is not given\n"
        "  VANTOR_PIPE_KEY      the admin channel's key when --pipe-key is not given\n"
        "  VANTOR_UPDATE_URL    the address of the update script\n"
        "  VANTOR_DOWNLOAD_URL  the address of the download page\n"
        "  VANTOR_HELP_URL      the base address of the online documentation\n");
}

}  // namespace vnt::manager
