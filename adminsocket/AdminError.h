// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a talk with the admin socket can fail, as one exception type with a kind, and the exit
// code each kind has in the admin tools (vntadmin, and the pipe bridge, whose exit code the
// remote end reads when the bridge ends before the handshake).
#include <optional>
#include <stdexcept>
#include <string>

namespace vnt {

enum class AdminFailure {
    CommandFailed,   // the server answered, but the command did not do what was asked
    Usage,           // the command line or a value is wrong
    NoServer,        // nothing listens at the socket (or the host cannot be reached)
    Busy,            // another manager is connected
    NotAllowed,      // the user may not administer this server
    NotTrusted,      // the admin socket may be another user's (its folder, or who listens there)
    TimedOut,        // the expected reply did not arrive in time
    ConnectionLost,  // the connection ended or carried something that is not a frame
    NotInstalled,    // the host was reached, but vntserver is not installed there
};

int ExitCodeOf(AdminFailure failure);
// Whether trying again later can end differently: not after a refusal (login, host key, admin
// group, an admin socket that is not trusted), a missing program or a wrong value, which only
// the administrator can put right.
bool RetryCanHelp(AdminFailure failure);
// The failure a tool's exit code stands for; nothing for 0 and unknown codes. NotTrusted shares
// its code with NotAllowed, which the code stands for.
std::optional<AdminFailure> FailureOfExitCode(int code);

class AdminError : public std::runtime_error {
  public:
    AdminError(AdminFailure failure, const std::string& what)
        : std::runtime_error(what), failure_(failure) {}
    AdminFailure Failure() const { return failure_; }

  private:
    AdminFailure failure_;
};

}  // namespace vnt
