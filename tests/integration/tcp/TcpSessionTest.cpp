// SPDX-License-Identifier: GPL-3.0-or-later
// The command server's wire behaviour and the commands that need no phrase file, against the
// real vntserver.
#include <gtest/gtest.h>

#include "tests/support/ServerTraffic.h"

namespace vnt::test {
namespace {

// Drives a running vntserver over TCP with protocol lines and compares what comes back, by whole
// line or by reply code. Each test starts its own server, so no configuration or client carries
// over. Replies are read in the order they arrive, so a missing or surplus line shows up as a
// mismatch in a later read. Effects that no reply shows are looked for in the server log or
// through an AdminMonitor.
TEST(TcpSessionTest, GreetsFirstAndAnswersByTheMatchingRules) {
    ServerProcess server;
    client::ClientConnection connection("127.0.0.1", server.TcpPort(), kReplyTimeout);
    EXPECT_EQ(connection.ReadLine(), "204 Ok");
    struct Case {
        std::string line;
        std::vector<std::string> reply;
    };
    // Case and trailing words are ignored, but the command word must match whole: PASSMODEX is not
    // PASSMODE. In the echo of an unknown command the two bytes C3 BC come back as two question
    // marks.
    const Case cases[] = {
        {"filestat", {"210 Ok"}},
        {"FileStat ignored words", {"210 Ok"}},
        {"PASSMODEX", {"400-Unknown Command", "400 PASSMODEX"}},
        {"PASSMODE", {"242 Ok"}},
        {"passmode x", {"242 Ok"}},
        {"GETDOSTATS", {"200 Ok"}},
        {"CANWRITE", {"220 Ok"}},
        {"CANCONFIG", {"230 Ok"}},
        {"GETFILE", {"235 Ok"}},
        {"J\xC3\xBCrgen", {"400-Unknown Command", "400 J??rgen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        connection.SendLine(c.line);
        for (const std::string& expected : c.reply) EXPECT_EQ(connection.ReadLine(), expected);
    }
}

TEST(TcpSessionTest, EmptyLinesGetNoReply) {
    ServerProcess server;
    auto connection = RawConnection(server);
    // Three empty lines, ended by CR LF or by LF alone, come before the command. Had one been
    // answered, that reply would be read in place of 200 Ok.
    connection->SendRaw("\r\n\n\r\nGETDOSTATS\n");
    EXPECT_EQ(connection->ReadLine(), "200 Ok");
}

TEST(TcpSessionTest, HelpListsTheCommands) {
    ServerProcess server;
    auto connection = RawConnection(server);
    connection->SendLine("HELP");
    EXPECT_EQ(connection->ReadLine(), "100 Help follows");
    std::vector<std::string> listing;
    for (std::string line; (line = connection->ReadLine()) != ".";) listing.push_back(line);
    // Stops the test on a wrong count, because the indexes below reach 27.
    ASSERT_EQ(listing.size(), 29u);
    EXPECT_EQ(listing[0], "CANCONFIG");
    EXPECT_EQ(listing[12], "Help");
    EXPECT_EQ(listing[13], "  Displays commands that the servers supports.");
    EXPECT_EQ(listing[27], "VERSION");
}

TEST(TcpSessionTest, VersionAnswersTheProgramVersion) {
    ServerProcess server;
    auto connection = RawConnection(server);
    connection->SendLine("VERSION any parameters");
    EXPECT_EQ(connection->ReadLine(), "200 Ok");
    EXPECT_EQ(connection->ReadLine(), "8.1.0");
}

TEST(TcpSessionTest, PassWithoutParameterIsRefusedAndCloses) {
    ServerProcess server(WithConfig({{"Network", "Password", "secret"}}));
    const std::string lines[] = {"PASS", "PASS   ", "PASS " + client::PassParameter("wrong")};
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // A refusal closes the connection, so each attempt needs a new one.
        auto connection = RawConnection(server);
        EXPECT_EQ(connection->Command(line).code, 500);
        EXPECT_TRUE(connection->ServerClosed());
    }
    EXPECT_TRUE(server.WaitForLog("Wrong password (127.0.0.1)"));
}

TEST(TcpSessionTest, PasswordModesNeedPassBeforeRegister) {
    struct Case {
        std::string passMode;
        int expected;
    };
    // Mode 0 is answered like mode 1.
    const Case cases[] = {{"1", 240}, {"2", 241}, {"0", 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passMode);
        ServerProcess server(WithConfig(
            {{"Network", "Password", "Pass Word"}, {"Network", "PassMode", c.passMode}}));
        auto refused = Connect(server);
        EXPECT_EQ(refused->Register({"8.1.0", "PC", "WG", "anna"}).code, 500);
        EXPECT_TRUE(refused->Connection().ServerClosed());

        // The refusal closed the first connection. The same registration data is accepted here, so
        // it was the missing PASS that was refused.
        auto workstation = Connect(server);
        EXPECT_EQ(workstation->Connection().Command("PASSMODE").code, c.expected);
        EXPECT_EQ(workstation->Authenticate("Pass Word").code, 200);
        EXPECT_EQ(workstation->Register({"8.1.0", "PC", "WG", "anna"}).code, 232);
    }
}

TEST(TcpSessionTest, StatsSplitsRunsOfSpacesAndReportsOnlyChanges) {
    ServerProcess server;
    auto workstation = Registered(server, "anna");
    auto& connection = workstation->Connection();
    // The first two lines split into the same values, 1h and 5$, so the second is acknowledged but
    // not reported again.
    for (const char* line : {"STATS   1h    5$  ", "STATS 1h 5$", "STATS 1h", "STATS 2h 5$"}) {
        EXPECT_EQ(connection.Command(line).code, 200) << line;
    }
    AdminMonitor manager(server);
    // Waiting for the last report first gives the earlier ones time to arrive before they are
    // counted.
    EXPECT_TRUE(manager.WaitFor("stats:" + IDOf("anna") + ";2h;5$;"));
    EXPECT_EQ(manager.Count("stats:" + IDOf("anna") + ";1h;5$;"), 1u);
}

TEST(TcpSessionTest, AnOverlongLineEndsOnlyThatConnection) {
    ServerProcess server;
    auto other = RawConnection(server);
    auto connection = RawConnection(server);
    // No line end is sent: the server has to give up on length alone.
    connection->SendRaw(std::string(20000, 'x'));
    EXPECT_TRUE(connection->ServerClosed());
    EXPECT_TRUE(server.WaitForLog("TCP Server Message: Max line length exceeded."));
    EXPECT_EQ(other->Command("FILESTAT").code, 210);
}

}  // namespace
}  // namespace vnt::test
