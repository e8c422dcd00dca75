// SPDX-License-Identifier: GPL-3.0-or-later
// How the end of the way to another computer's admin socket is told: real messages of ssh,
// of the remote shell and of the pipe bridge, with the exit codes they come with.
#include <gtest/gtest.h>

#include "client/admin/BridgeFailure.h"
#include "client/admin/ProcessChannel.h"

namespace vnt {
namespace {

// Hands ClassifyBridgeEnd a destination, an exit code and captured error output, and checks the
// kind, the failure and the advice that come back. One table drives the main test, and shorter
// tests cover the quoted detail, a destination without a user and the choice of failures worth a
// retry. The last two tests step outside the classifier. One checks how the ssh command line is
// put together from the environment, the other runs a real child process through ProcessChannel
// and expects the same classification to arrive as an AdminError.
struct Case {
    const char* name;
    // Empty when a signal ended the process, because there is no exit code then. The message has
    // to say so instead of showing a number.
    std::optional<int> exitCode;
    const char* errors;
    BridgeFailureKind kind;
    AdminFailure failure;
    const char* advice;  // what the message tells the administrator to do
};

const Case kCases[] = {
    {"unknown host key", 255,
     "No ED25519 host key is known for [127.0.0.1]:22922 and you have requested strict "
     "checking.\r\nHost key verification failed.\r\n",
     BridgeFailureKind::HostKeyUnknown, AdminFailure::NotAllowed, "run \"ssh anna@srv1\" once"},
    {"changed host key", 255,
     "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\r\n"
     "@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\r\n"
     "Host key for [127.0.0.1]:22922 has changed and you have requested strict checking.\r\n"
     "Host key verification failed.\r\n",
     BridgeFailureKind::HostKeyChanged, AdminFailure::NotAllowed, "ssh-keygen -R srv1"},
    {"key refused", 255, "anna@127.0.0.1: Permission denied (publickey).\r\n",
     BridgeFailureKind::LoginRefused, AdminFailure::NotAllowed, "ssh-copy-id anna@srv1"},
    {"no method left", 255,
     "Received disconnect from 127.0.0.1 port 22:2: Too many "
     "authentication failures\r\n",
     BridgeFailureKind::LoginRefused, AdminFailure::NotAllowed, "ssh-copy-id anna@srv1"},
    {"bash finds no vntserver", 127, "bash: vntserver: command not found\n",
     BridgeFailureKind::ProgramMissing, AdminFailure::NotInstalled, "install vntserver on srv1"},
    {"dash finds no vntserver", 127, "sh: 1: vntserver: not found\n",
     BridgeFailureKind::ProgramMissing, AdminFailure::NotInstalled, "install vntserver on srv1"},
    {"server closed the bridge", 5,
     "vntserver pipe-bridge: the server closed the connection without a handshake: this user is "
     "not allowed to administer it\n",
     BridgeFailureKind::NotInAdminGroup, AdminFailure::NotAllowed, "usermod -aG vantor anna"},
    {"socket not open to the user", 5,
     "vntserver pipe-bridge: not allowed to open the admin socket /run/vantor/VantorPipe: "
     "Permission denied\n",
     BridgeFailureKind::NotInAdminGroup, AdminFailure::NotAllowed, "admin group on srv1"},
    {"no server running", 3, "vntserver pipe-bridge: no server listens at /run/vantor/VantorPipe\n",
     BridgeFailureKind::NoServer, AdminFailure::NoServer, "start vntserver there"},
    {"another manager", 4, "vntserver pipe-bridge: another manager is connected\n",
     BridgeFailureKind::Busy, AdminFailure::Busy, "another manager is connected"},
    {"connection refused", 255, "ssh: connect to host 127.0.0.1 port 22923: Connection refused\r\n",
     BridgeFailureKind::Unreachable, AdminFailure::NoServer, "its SSH server are running"},
    {"name not resolved", 255,
     "ssh: Could not resolve hostname nohost.invalid: Name or service not known\r\n",
     BridgeFailureKind::Unreachable, AdminFailure::NoServer, "check the name"},
    {"no route", 255, "ssh: connect to host 10.9.9.9 port 22: No route to host\r\n",
     BridgeFailureKind::Unreachable, AdminFailure::NoServer, "check the name"},
    {"timed out", 255, "ssh: connect to host 10.9.9.9 port 22: Connection timed out\r\n",
     BridgeFailureKind::Unreachable, AdminFailure::NoServer, "check the name"},
    {"ended quietly", 0, "", BridgeFailureKind::Other, AdminFailure::ConnectionLost,
     "ended before the server answered (exit code 0)"},
    {"killed", std::nullopt, "", BridgeFailureKind::Other, AdminFailure::ConnectionLost,
     "(ended by a signal)"},
};

TEST(BridgeFailureTest, TellsWhatHappenedAndWhatToDo) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const BridgeFailure failure = ClassifyBridgeEnd("anna@srv1", c.exitCode, c.errors);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.failure, c.failure);
        // The advice is matched as a part of the message, so the wording around it may change
        // without breaking the table.
        EXPECT_NE(failure.message.find(c.advice), std::string::npos) << failure.message;
        EXPECT_EQ(failure.user, "anna");
        EXPECT_EQ(failure.host, "srv1");
        // The detail has to stand in the message word for word, so that the administrator sees the
        // evidence beside the advice.
        EXPECT_NE(failure.message.find(failure.detail), std::string::npos);
    }
}

TEST(BridgeFailureTest, QuotesTheLastLineOfTheErrorOutput) {
    const BridgeFailure failure = ClassifyBridgeEnd(
        "srv1", 255,
        "No ED25519 host key is known for srv1 and you have requested strict checking.\r\n"
        "Host key verification failed.\r\n");
    // The parentheses belong to the searched text. They prove that the quote is exactly the last
    // line, without the line before it and without the trailing "\r\n".
    EXPECT_NE(failure.message.find("(Host key verification failed.)"), std::string::npos)
        << failure.message;
}

TEST(BridgeFailureTest, WithoutAUserTheAdviceNamesTheLoginUser) {
    // Exit code 5 has to be enough by itself here, as there is no error output to read. With no
    // "@" in the destination there is no user name to put into the advice either.
    const BridgeFailure failure = ClassifyBridgeEnd("srv1", 5, "");
    EXPECT_NE(failure.message.find("the user you log in as is not allowed"), std::string::npos)
        << failure.message;
}

TEST(BridgeFailureTest, OnlyFailuresTheAdministratorMustFixStopTheRetries) {
    // The first four last until somebody changes a setting, an installation or the call. The other
    // four can pass without such a change, for example when the other manager disconnects.
    const std::pair<AdminFailure, bool> cases[] = {
        {AdminFailure::NotAllowed, false},   {AdminFailure::NotTrusted, false},
        {AdminFailure::NotInstalled, false}, {AdminFailure::Usage, false},
        {AdminFailure::NoServer, true},      {AdminFailure::Busy, true},
        {AdminFailure::TimedOut, true},      {AdminFailure::ConnectionLost, true},
    };
    for (const auto& [failure, retry] : cases) {
        // The exit code merely labels the row in a failure report; its value is not checked.
        SCOPED_TRACE(ExitCodeOf(failure));
        EXPECT_EQ(RetryCanHelp(failure), retry);
    }
}

TEST(SshBridgeCommandTest, ExtraOptionsAreSplitIntoArgumentsWithoutAShell) {
    ::unsetenv("VANTOR_SSH");
    ::setenv("VANTOR_SSH_OPTIONS", " -F /tmp/my config;rm  -p 2222 ", 1);
    // The options go between the fixed ones and the destination. Leading, trailing and doubled
    // spaces give no empty arguments, and ";" stays an ordinary character inside "config;rm". A
    // failed EXPECT_EQ does not leave the test, so the variable is still removed for the tests
    // that follow in this process.
    EXPECT_EQ(
        SshBridgeCommand("anna@srv1"),
        (std::vector<std::string>{"ssh", "-T", "-o", "BatchMode=yes", "-F", "/tmp/my", "config;rm",
                                  "-p", "2222", "anna@srv1", "vntserver", "pipe-bridge"}));
    ::unsetenv("VANTOR_SSH_OPTIONS");
}

TEST(ProcessChannelTest, AnEarlyEndIsExplainedFromTheHelpersErrorOutput) {
    // A small shell script plays the part of ssh: it writes a refusal to standard error and exits
    // with 255. The second argument is the destination that the advice names.
    ProcessChannel channel({"sh", "-c",
                            "echo 'anna@srv1: Permission denied (publickey).' >&2; "
                            "exit 255"},
                           "anna@srv1");
    try {
        channel.Connect(std::chrono::seconds(5));
        // FAIL leaves the test at once, so a connection that wrongly succeeds is not taken for a
        // pass.
        FAIL() << "connected";
    } catch (const AdminError& error) {
        // Code 255 also fits an unreachable host, so NotAllowed shows that the error output was
        // read before the failure was chosen.
        EXPECT_EQ(error.Failure(), AdminFailure::NotAllowed);
        EXPECT_NE(std::string(error.what()).find("ssh-copy-id anna@srv1"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace vnt
