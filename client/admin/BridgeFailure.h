// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why the way to another computer's admin socket ended before the server's handshake: ssh
// running "vntserver pipe-bridge" there, or the bridge itself. Read from the process's exit code
// and what it wrote to standard error (ssh's messages, the remote shell's, the bridge's own),
// and told as a message that says what the administrator can do about it. One rule set for the
// manager and vntadmin.
#include <optional>
#include <string>
#include <string_view>

#include "adminsocket/AdminError.h"

namespace vnt {

enum class BridgeFailureKind {
    HostKeyUnknown,   // the host's key is not in known_hosts and ssh may not ask
    HostKeyChanged,   // the host shows another key than the one known for it
    LoginRefused,     // no key (or no method) the host accepts for this user
    ProgramMissing,   // the login worked, but the shell found no vntserver
    NotInAdminGroup,  // the server closed the bridge: the login user may not administer it
    NoServer,         // vntserver is installed, but no server runs there
    Busy,             // another manager is connected
    Unreachable,      // connection refused, host unreachable, name not resolved, time-out
    Other,            // anything else: the exit code is all there is to tell
};

struct BridgeFailure {
    BridgeFailureKind kind;
    AdminFailure failure;
    std::string message;
    // The parts the message is made of, for a user interface that words the advice itself:
    // the login user (empty when the destination names none), the host and the last line of
    // the error output (empty when there was none).
    std::string user, host, detail;

    AdminError Error() const { return AdminError(failure, message); }
};

// destination: the "[user@]host" given to ssh; exitCode: nothing when the process did not exit
// normally; errorOutput: the end of its standard error.
BridgeFailure ClassifyBridgeEnd(const std::string& destination, std::optional<int> exitCode,
                                std::string_view errorOutput);

}  // namespace vnt
