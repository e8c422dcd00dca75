// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the manager finds the server: "." for this computer's admin socket, else an SSH
// destination "[user@]host" (host: letters, digits, "-", "." and "_", or an IPv4 address)
// reached through the pipe bridge. Anything else is no location: it never reaches ssh's
// command line, where a leading "-" would be taken for an option.
#include <QString>
#include <QStringList>
#include <filesystem>

namespace vnt::manager {

bool IsServerLocation(const QString& location);
// What leaving the location field makes of its text: backslashes removed ("\\srv" names srv),
// and anything that is no location becomes "." (this computer).
QString LocationAfterEditing(const QString& text);

// The manager's connection options from its command line, the way vntserver and vntadmin take
// them: "--pipe PATH" (else $VANTOR_PIPE, else the default socket path) and "--pipe-key KEY"
// (else $VANTOR_PIPE_KEY, else the built-in key), which becomes the process's pipe key.
// Throws std::invalid_argument for a key that is not 18 printable characters or an option
// without its value. Returns the admin socket path.
std::filesystem::path ApplyConnectionOptions(const QStringList& arguments);

}  // namespace vnt::manager
