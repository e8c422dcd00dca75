// SPDX-License-Identifier: GPL-3.0-or-later
// Passwords that never stand on a command line: vntclient reads the server password from a
// file or the environment, vntadmin reads a new one from standard input.
#include <gtest/gtest.h>

#include "tests/support/RunProgram.h"
#include "tests/support/ServerTraffic.h"
#include "tests/support/TempFolder.h"

namespace vnt::test {
namespace {

// Runs the real client and admin programs against a live server and judges them by exit code and
// output. Both tests log in through Vntclient, which fixes the address and the identity so that
// only the password source and the subcommand vary. The first test walks a table of password
// sources against one server; the second changes the password through the server's pipe, then logs
// in with the new and the old one to show which is in force.
ProgramResult Vntclient(const ServerProcess& server, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment = {}) {
    std::vector<std::string> command = {VNTCLIENT_PATH,
                                        "--host",
                                        "127.0.0.1",
                                        "--port",
                                        std::to_string(server.TcpPort()),
                                        "--user",
                                        "anna",
                                        "--computer",
                                        "PC",
                                        "--workgroup",
                                        "WG"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command, environment);
}

// A fragment of the warning, looked for in the error output. If its wording changes, the case that
// expects it fails, so the cases that expect none cannot go on passing unnoticed.
constexpr const char* kWarning = "can be seen by every user";

TEST(PasswordInputTest, VntclientTakesThePasswordFromAFileOrTheEnvironment) {
    ServerProcess server(WithConfig({{"Network", "Password", "right one"}}));
    TempFolder local;
    WriteFile(local / "right.txt", "right one\n");
    // Only the first line counts, without its CR LF: the password read here must be "right one",
    // inner space kept.
    WriteFile(local / "right-crlf.txt", "right one\r\nsecond line\r\n");
    WriteFile(local / "wrong.txt", "wrong\n");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int exitCode;
        bool warned;
    };
    // Exit code 0 means the login worked, 3 that the password was wrong or absent, and 1 that the
    // password options themselves were unusable: an unreadable file, or two sources named at once.
    const Case cases[] = {
        {"file", {"--password-file", (local / "right.txt").string(), "status"}, {}, 0, false},
        {"file with CR LF",
         {"--password-file", (local / "right-crlf.txt").string(), "status"},
         {},
         0,
         false},
        {"file with a wrong password",
         {"--password-file", (local / "wrong.txt").string(), "status"},
         {},
         3,
         false},
        {"file wins over the environment",
         {"--password-file", (local / "right.txt").string(), "status"},
         {"VANTOR_PASSWORD=wrong"},
         0,
         false},
        {"environment", {"status"}, {"VANTOR_PASSWORD=right one"}, 0, false},
        {"wrong environment", {"status"}, {"VANTOR_PASSWORD=wrong"}, 3, false},
        {"none, and no terminal to ask on", {"status"}, {}, 3, false},
        {"command line, with a warning", {"--password", "right one", "status"}, {}, 0, true},
        {"missing file",
         {"--password-file", (local / "absent.txt").string(), "status"},
         {},
         1,
         false},
        {"file and command line",
         {"--password-file", (local / "right.txt").string(), "--password", "x", "status"},
         {},
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult result = Vntclient(server, c.arguments, c.environment);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        // Compared both ways, so an unexpected warning fails as well as a missing one.
        EXPECT_EQ(result.err.find(kWarning) != std::string::npos, c.warned) << result.err;
    }
}

TEST(PasswordInputTest, VntadminSetPassReadsTheNewPasswordFromStandardInput) {
    ServerProcess server(WithConfig({{"Network", "Password", "old one"}}));
    const ProgramResult set = RunProgram(
        {VNTADMIN_PATH, "--pipe", server.PipePath().string(), "set", "pass"}, {}, "new one\n");
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out, "pass changed\n");
    // The output was compared whole above, so this leaves the error output as the other place
    // where the password could be echoed.
    EXPECT_EQ(set.err.find("new one"), std::string::npos);

    // Succeeds only if the newline that ended the input did not become part of the password.
    EXPECT_EQ(Vntclient(server, {"status"}, {"VANTOR_PASSWORD=new one"}).exitCode, 0);
    EXPECT_EQ(Vntclient(server, {"status"}, {"VANTOR_PASSWORD=old one"}).exitCode, 3);
}

}  // namespace
}  // namespace vnt::test
