// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "tools/vntclient/ClientCommandLine.h"

namespace vnt::client {
namespace {

using Args = std::vector<std::string>;

// Options may stand before or after the file, and --interval takes its value as the next word or
// after an equals sign: "--interval 5" gives 5, "--interval=7" gives 7. Rows that leave an option
// out pin its default, such as 60 seconds even for commands that do not watch.
TEST(ClientCommandLineTest, ReadsCommandsAndOptionsAnywhere) {
    struct Case {
        Args args;
        ClientCommand command;
        std::string file;
        bool reload;
        int interval;
    };
    const Case cases[] = {
        {{"status"}, ClientCommand::Status, "", false, 60},
        {{"get", "phrases.vtp"}, ClientCommand::Get, "phrases.vtp", false, 60},
        {{"get", "--reload", "a.vtp"}, ClientCommand::Get, "a.vtp", true, 60},
        {{"get", "a.vtp", "--reload"}, ClientCommand::Get, "a.vtp", true, 60},
        {{"put", "b.vtp"}, ClientCommand::Put, "b.vtp", false, 60},
        {{"lock"}, ClientCommand::Lock, "", false, 60},
        {{"unlock"}, ClientCommand::Unlock, "", false, 60},
        {{"version"}, ClientCommand::Version, "", false, 60},
        {{"watch", "c.vtp", "--interval", "5"}, ClientCommand::Watch, "c.vtp", false, 5},
        {{"watch", "--interval=7", "c.vtp"}, ClientCommand::Watch, "c.vtp", false, 7},
    };
    for (const Case& c : cases) {
        // Indexing the first word means that a row here needs at least one argument.
        SCOPED_TRACE(c.args[0]);
        const ClientCommandLine line = ParseClientCommandLine(c.args);
        EXPECT_EQ(line.command, c.command);
        EXPECT_EQ(line.file, c.file);
        EXPECT_EQ(line.reload, c.reload);
        EXPECT_EQ(line.intervalSeconds, c.interval);
        EXPECT_FALSE(line.help);
    }
}

TEST(ClientCommandLineTest, ReadsTheConnectionAndIdentityOptions) {
    // Each value is one word to the parser, so "pw d" and "Anna B" keep their spaces, and the
    // colons of "::1" are not taken for a port separator.
    const ClientCommandLine line = ParseClientCommandLine(
        {"--host", "::1", "--port", "4000", "--password", "pw d", "--user", "Anna B", "--workgroup",
         "WG", "--computer", "PC1", "--client-version", "8.0.119", "--pipe-key",
         "ABCDEFGHIJKLMNOPQR", "status"});
    EXPECT_EQ(line.host, "::1");
    EXPECT_EQ(line.port, 4000);
    EXPECT_EQ(line.password, "pw d");
    EXPECT_EQ(line.user, "Anna B");
    EXPECT_EQ(line.workgroup, "WG");
    EXPECT_EQ(line.computer, "PC1");
    EXPECT_EQ(line.clientVersion, "8.0.119");
    EXPECT_EQ(line.pipeKey, "ABCDEFGHIJKLMNOPQR");
    // A bare command shows what callers get for options left out: host and port have fixed
    // defaults, while the password, its file and the user stay without a value instead of turning
    // into empty strings.
    const ClientCommandLine defaults = ParseClientCommandLine({"status"});
    EXPECT_EQ(defaults.host, "localhost");
    EXPECT_EQ(defaults.port, 1026);
    EXPECT_FALSE(defaults.password.has_value());
    EXPECT_FALSE(defaults.passwordFile.has_value());
    EXPECT_FALSE(defaults.user.has_value());
    // Parsed on its own because --password and --password-file together are refused. The result is
    // the path as given, not the contents of the file.
    EXPECT_EQ(ParseClientCommandLine({"--password-file", "/run/pw", "status"}).passwordFile,
              "/run/pw");
}

// Asking for help lifts the other requirements: "get --help" passes here although "get" without a
// file throws UsageError. The command is still recorded, in either order, so that ClientUsage can
// pick its text; without one it stays None.
TEST(ClientCommandLineTest, HelpNeedsNothingElse) {
    struct Case {
        Args args;
        ClientCommand command;
    };
    const Case cases[] = {
        {{"--help"}, ClientCommand::None},       {{"-h"}, ClientCommand::None},
        {{"get", "--help"}, ClientCommand::Get}, {{"--help", "watch"}, ClientCommand::Watch},
        {{"put", "--help"}, ClientCommand::Put},
    };
    for (const Case& c : cases) {
        const ClientCommandLine line = ParseClientCommandLine(c.args);
        EXPECT_TRUE(line.help);
        EXPECT_EQ(line.command, c.command);
        EXPECT_FALSE(ClientUsage(line.command).empty());
    }
    EXPECT_NE(ClientUsage(ClientCommand::None).find("Exit codes"), std::string::npos);
    EXPECT_NE(ClientUsage(ClientCommand::Watch).find("--interval"), std::string::npos);
}

// --version is the program's own and needs no command; the command "version" asks the server.
TEST(ClientCommandLineTest, VersionOptionIsNotTheVersionCommand) {
    const ClientCommandLine own = ParseClientCommandLine({"--version"});
    EXPECT_TRUE(own.version);
    EXPECT_EQ(own.command, ClientCommand::None);
    const ClientCommandLine server = ParseClientCommandLine({"version"});
    EXPECT_FALSE(server.version);
    EXPECT_EQ(server.command, ClientCommand::Version);
}

TEST(ClientCommandLineTest, RefusesUnusableCommandLines) {
    // The rows cover a missing command or file, surplus words, options of another command and
    // values out of range: ports 0 and 65536 lie just outside 1 to 65535, and "12ab" must not be
    // read as 12.
    const Args cases[] = {
        {},
        {"frobnicate"},
        {"get"},
        {"put"},
        {"watch"},
        {"status", "extra"},
        {"get", "a", "b"},
        {"status", "--reload"},
        {"get", "a", "--interval", "5"},
        {"--port", "0", "status"},
        {"--port", "65536", "status"},
        {"--port", "12ab", "status"},
        {"watch", "f", "--interval", "0"},
        {"--bogus", "x", "status"},
        {"status", "--host"},
        {"--password", "a", "--password-file", "f", "status"},
    };
    for (const Args& args : cases) {
        // The whole line goes into the trace because the first row is empty and has no first word
        // to show.
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_THROW(ParseClientCommandLine(args), UsageError);
    }
}

}  // namespace
}  // namespace vnt::client
