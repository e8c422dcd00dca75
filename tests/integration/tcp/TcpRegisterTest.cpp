// SPDX-License-Identifier: GPL-3.0-or-later
// REGISTER against the real vntserver: version check, the ID rules, blocking and unblocking.
#include <gtest/gtest.h>

#include "common/Utf.h"
#include "tests/support/ServerTraffic.h"

namespace vnt::test {
namespace {

// Pins the boundary from both sides: 8.0.118 gets 236 and is disconnected, while 8.0.119 gets 232.
TEST(TcpRegisterTest, VersionsUpTo8_0_118AreRefused) {
    ServerProcess server;
    auto old = Connect(server);
    EXPECT_EQ(old->Register({"8.0.118", "PC", "WG", "anna"}).code, 236);
    EXPECT_TRUE(old->Connection().ServerClosed());
    EXPECT_TRUE(server.WaitForLog("Client is not compatible with server (127.0.0.1)"));
    auto current = Connect(server);
    EXPECT_EQ(current->Register({"8.0.119", "PC", "WG", "anna"}).code, 232);
    AdminMonitor manager(server);
    EXPECT_TRUE(manager.WaitFor("ncclient:127.0.0.1"));
}

TEST(TcpRegisterTest, FewerThanFourParametersAreRefused) {
    ServerProcess server;
    auto connection = RawConnection(server);
    // Only three words follow REGISTER here; the repeated and trailing spaces must not pass for an
    // empty fourth parameter.
    EXPECT_EQ(connection->Command("REGISTER 8.1.0 PC   WG  ").code, 500);
    EXPECT_TRUE(connection->ServerClosed());
    EXPECT_TRUE(server.WaitForLog("Not enough parmeters to register (127.0.0.1)"));
}

TEST(TcpRegisterTest, TheSameUsersRuleDecidesWhoIsTheSameClient) {
    struct Second {
        std::string computer, workgroup, user;
        int expected;
    };
    struct Case {
        int rule;
        std::vector<Second> seconds;
    };
    // Each rule has one conflicting and one distinct client, compared with WG, PC1, Anna. Rule 0
    // looks at the user alone, rule 1 at workgroup and user, rule 2 at the computer as well. So
    // PC2 with wg and ANNA conflicts under rule 1, but PC2 with WG and Anna is a new client under
    // rule 2. Letter case never separates two clients.
    const Case cases[] = {
        {0, {{"PC2", "OtherWG", "ANNA", 243}, {"PC1", "WG", "Bob", 232}}},
        {1, {{"PC2", "wg", "ANNA", 243}, {"PC1", "WG2", "Anna", 232}}},
        {2, {{"pc1", "wg", "anna", 243}, {"PC2", "WG", "Anna", 232}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("SameUsers " + std::to_string(c.rule));
        // A fresh server for each rule, so that clients known from one case can't influence the
        // next.
        ServerProcess server(WithConfig({{"Clients", "SameUsers", std::to_string(c.rule)}}));
        auto first = Registered(server, "Anna", "PC1", "WG");
        for (const Second& second : c.seconds) {
            SCOPED_TRACE(second.workgroup + "\\" + second.computer + "\\" + second.user);
            auto other = Connect(server);
            EXPECT_EQ(
                other->Register({"8.1.0", second.computer, second.workgroup, second.user}).code,
                second.expected);
            if (second.expected == 243) {
                EXPECT_TRUE(other->Connection().ServerClosed());
            } else {
                EXPECT_EQ(other->FileStat().code, 210);
            }
        }
        EXPECT_TRUE(server.WaitForLog(
            "Client (127.0.0.1) failed to register -> another user with the same name and "
            "workgroup is already connected"));
        // The refused duplicates must not have cost the first client its connection or its
        // registration.
        EXPECT_EQ(first->Connection().Command("FILESTAT").code, 210);
    }
}

TEST(TcpRegisterTest, AReturningClientKeepsItsEntryWithTheNewComputerName) {
    ServerProcess server(WithConfig({{"Clients", "SameUsers", "1"}}));
    {
        // The inner scope ends this connection before the client returns; under rule 1 a second
        // WG\Anna is refused with 243 while the first is connected.
        auto first = Registered(server, "Anna", "PC1", "WG");
        AdminMonitor manager(server);
        manager.Send("removewrite:WG\\Anna");
    }
    auto again = RegisteredAgain(server, "ANNA", "PC2", "wg");
    // The right taken away from the first connection is still missing, so the new registration was
    // matched to the stored entry.
    EXPECT_EQ(again->Connection().Command("CANWRITE").code, 221);
    server.Stop();
    // Only the computer changes, from PC1 to PC2. Workgroup and user keep their first spelling,
    // not the wg and ANNA sent later, and no second entry appears.
    EXPECT_EQ(ReadFile(server.DataDir() / "clients.txt"),
              "VantorKnownClients 1\n0\t1\tPC2\tWG\tAnna\n");
}

TEST(TcpRegisterTest, BlockedClientsAreRefusedUntilUnblocked) {
    struct Case {
        int rule;
        std::string id;
        bool utf16;
    };
    // The blocked ID takes the form its rule compares: user, workgroup and user, or all three
    // parts.
    const Case cases[] = {
        {0, "Anna", false},
        {1, "WG\\Anna", false},
        {2, "WG\\PC\\Anna", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ServerProcess server(WithConfig({{"Clients", "SameUsers", std::to_string(c.rule)}}));
        const std::string lines = "Someone\\Else\r\n" + c.id + "\r\n";
        if (c.utf16) {
            // UTF-16 with its byte order mark, low byte first: 'A' (0x0041) is written as 41 00.
            std::string bytes = "\xFF\xFE";
            for (const char16_t unit : Utf8ToUtf16(lines)) {
                bytes += static_cast<char>(unit & 0xFF);
                bytes += static_cast<char>(unit >> 8);
            }
            WriteFile(server.DataDir() / "block.txt", bytes);
        } else {
            WriteFile(server.DataDir() / "block.txt", lines);
        }
        // "start" while the servers run reads the settings, known clients and block list again.
        AdminMonitor manager(server);
        manager.Send("start");
        manager.Send("cllist");
        // Seeing the entry listed proves that the block list has been read before the client tries
        // to register.
        ASSERT_TRUE(manager.WaitFor("cladd:;1;1;" + c.id + ";;;;;0;1;"));

        auto blocked = Connect(server);
        EXPECT_EQ(blocked->Register({"8.1.0", "PC", "WG", "anna"}).code, 255);
        EXPECT_TRUE(blocked->Connection().ServerClosed());
        EXPECT_TRUE(server.WaitForLog("Client (127.0.0.1) is blocked"));

        manager.Send("block:" + c.id + ";0");
        // The unblocking and the next REGISTER travel on different connections, so without this
        // wait the registration could arrive first and get 255.
        EXPECT_TRUE(server.WaitForLog("UnBlocking client: " + c.id));
        auto again = Connect(server);
        EXPECT_EQ(again->Register({"8.1.0", "PC", "WG", "Anna"}).code, 232);
        server.Stop();
        // Only the unblocked ID leaves the file. The other entry stays, and the list that was read
        // as UTF-16 is written back as plain text too.
        EXPECT_EQ(ReadFile(server.DataDir() / "block.txt"), "Someone\\Else\r\n");
    }
}

TEST(TcpRegisterTest, BlockingAConnectedClientLeavesItsConnectionUnregistered) {
    ServerProcess server;
    auto anna = Registered(server, "anna");
    // Anna holds the edit lock when she is blocked, so Bob's later 200 can only come from its
    // release.
    ASSERT_EQ(anna->TryFileMod().code, 200);
    AdminMonitor manager(server);
    manager.Send("block:" + IDOf("anna"));
    ASSERT_TRUE(server.WaitForLog("Blocking client: " + IDOf("anna")));
    // The connection stays open but counts as unregistered: requests on it end in 235, whereas a
    // new connection that tries to register gets 255.
    EXPECT_TRUE(WaitUntil([&] { return anna->GetFile(false, [](std::string_view) {}).code == 235; },
                          kReplyTimeout));
    auto bob = Registered(server, "bob");
    EXPECT_EQ(bob->TryFileMod().code, 200) << "blocking released the edit lock";
    auto again = Connect(server);
    EXPECT_EQ(again->Register({"8.1.0", "PC", "WG", "anna"}).code, 255);
}

}  // namespace
}  // namespace vnt::test
