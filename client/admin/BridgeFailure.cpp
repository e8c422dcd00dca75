// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/admin/BridgeFailure.h"

namespace vnt {
namespace {

// Works out why an ssh bridge process ended and words it for the administrator. ClassifyBridgeEnd
// runs the steps: KindOf reads the exit code and turns to SshKind for the error text when ssh
// itself failed, then FailureOf maps the kind to the coarser AdminFailure and Advice and Detail
// build the message. The functions share no state, and the kind chosen first decides both the
// failure and the advice.
constexpr int kSshFailed = 255;       // ssh's own exit code for every failure of its own
constexpr int kCommandMissing = 127;  // the remote shell's exit code for an unknown command

struct Destination {
    std::string user, host;
};

// Splits at the last "@", so a user name may contain one: "a@b@box" gives the user "a@b" and the
// host "box". Without an "@" the user is empty.
Destination Split(const std::string& destination) {
    const size_t at = destination.rfind('@');
    if (at == std::string::npos) return {"", destination};
    return {destination.substr(0, at), destination.substr(at + 1)};
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The last line that says something: ssh's summary, the shell's or the bridge's complaint.
std::string LastLine(std::string_view text) {
    // Trailing line ends and blanks go first, or the search for the last LF would find the one
    // that closes the text and give an empty line: "x\r\ny\r\n" yields "y".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    const size_t start = text.find_last_of('\n');
    std::string_view line = start == std::string_view::npos ? text : text.substr(start + 1);
    while (!line.empty() && line.front() == '\r') line.remove_prefix(1);
    return std::string(line);
}

BridgeFailureKind SshKind(std::string_view errors) {
    // Must be tested before the unknown-key texts: ssh also prints "Host key verification failed"
    // after its warning about a changed key, and that would hide the more serious case.
    if (Contains(errors, "REMOTE HOST IDENTIFICATION HAS CHANGED") ||
        Contains(errors, "has changed and you have requested strict checking"))
        return BridgeFailureKind::HostKeyChanged;
    if (Contains(errors, "Host key verification failed") ||
        Contains(errors, "host key is known for"))
        return BridgeFailureKind::HostKeyUnknown;
    // The parenthesis belongs to ssh's list of login methods; a plain "Permission denied", as for
    // a file or a socket, does not count as a refused login.
    if (Contains(errors, "Permission denied (") ||
        Contains(errors, "Too many authentication failures"))
        return BridgeFailureKind::LoginRefused;
    return BridgeFailureKind::Unreachable;
}

BridgeFailureKind KindOf(std::optional<int> exitCode, std::string_view errors) {
    if (!exitCode) return BridgeFailureKind::Other;
    // ssh passes on the remote command's exit code, so 255 and 127 are sorted out before the rest
    // are read as the bridge's own codes.
    if (*exitCode == kSshFailed) return SshKind(errors);
    if (*exitCode == kCommandMissing) return BridgeFailureKind::ProgramMissing;
    // A code without a known failure becomes ConnectionLost, which ends in the default branch as
    // Other.
    switch (FailureOfExitCode(*exitCode).value_or(AdminFailure::ConnectionLost)) {
        case AdminFailure::NotAllowed:
            return BridgeFailureKind::NotInAdminGroup;
        case AdminFailure::NoServer:
            return BridgeFailureKind::NoServer;
        case AdminFailure::Busy:
            return BridgeFailureKind::Busy;
        default:
            return BridgeFailureKind::Other;
    }
}

std::string Advice(BridgeFailureKind kind, const std::string& destination) {
    auto [user, host] = Split(destination);
    if (user.empty()) user = "the user you log in as";
    switch (kind) {
        case BridgeFailureKind::HostKeyUnknown:
            return "the host key of " + host + " is not trusted yet: run \"ssh " + destination +
                   "\" once and accept the key if its fingerprint is right";
        case BridgeFailureKind::HostKeyChanged:
            return "the host key of " + host +
                   " has changed: if that is expected, remove the old key with \"ssh-keygen -R " +
                   host + "\" and run \"ssh " + destination + "\" once; if not, someone may be " +
                   "intercepting the connection";
        case BridgeFailureKind::LoginRefused:
            return host + " refused the SSH login: add your key with \"ssh-copy-id " + destination +
                   "\"";
        case BridgeFailureKind::ProgramMissing:
            return "vntserver is not installed on " + host +
                   " (or not in the PATH of an SSH login there): install vntserver on " + host;
        case BridgeFailureKind::NotInAdminGroup:
            return user + " is not allowed to administer the server on " + host + ": add " + user +
                   " to the server's admin group on " + host + " (vantor by default: \"usermod " +
                   "-aG vantor " + user + "\") and try again";
        case BridgeFailureKind::NoServer:
            return "no server runs on " + host + ": start vntserver there";
        case BridgeFailureKind::Busy:
            return "another manager is connected to the server on " + host;
        case BridgeFailureKind::Unreachable:
            return "cannot reach " + host +
                   " over SSH: check the name and that the computer and its SSH server are running";
        case BridgeFailureKind::Other:
            break;
    }
    return "the way to the server on " + host + " ended before the server answered";
}

// Several kinds share one failure, so callers that must tell a changed host key from a refused
// login need the kind. The switch names every kind and has no default, which lets a compiler warn
// when a new one is added.
AdminFailure FailureOf(BridgeFailureKind kind) {
    switch (kind) {
        case BridgeFailureKind::HostKeyUnknown:
        case BridgeFailureKind::HostKeyChanged:
        case BridgeFailureKind::LoginRefused:
        case BridgeFailureKind::NotInAdminGroup:
            return AdminFailure::NotAllowed;
        case BridgeFailureKind::ProgramMissing:
            return AdminFailure::NotInstalled;
        case BridgeFailureKind::NoServer:
        case BridgeFailureKind::Unreachable:
            return AdminFailure::NoServer;
        case BridgeFailureKind::Busy:
            return AdminFailure::Busy;
        case BridgeFailureKind::Other:
            break;
    }
    return AdminFailure::ConnectionLost;
}

std::string Detail(std::optional<int> exitCode, const std::string& lastLine) {
    // The error text outranks the exit code: code 255 with no output gives " (exit code 255)", and
    // only a missing code is told as a signal.
    if (!lastLine.empty()) return " (" + lastLine + ")";
    if (exitCode) return " (exit code " + std::to_string(*exitCode) + ")";
    return " (ended by a signal)";
}

}  // namespace

// For "admin@box", exit code 255 and "Host key verification failed.\r\n" the kind is
// HostKeyUnknown and the failure NotAllowed; the message is the advice followed by that line in
// parentheses, and detail holds the line without its line end.
BridgeFailure ClassifyBridgeEnd(const std::string& destination, std::optional<int> exitCode,
                                std::string_view errorOutput) {
    const BridgeFailureKind kind = KindOf(exitCode, errorOutput);
    const auto [user, host] = Split(destination);
    const std::string lastLine = LastLine(errorOutput);
    return {kind, FailureOf(kind), Advice(kind, destination) + Detail(exitCode, lastLine), user,
            host, lastLine};
}

}  // namespace vnt
