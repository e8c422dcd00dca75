// SPDX-License-Identifier: GPL-3.0-or-later
// The idle watchdog of the real vntserver, with short intervals from its command line.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/ServerTraffic.h"

namespace vnt::test {
namespace {

// Checks which connections the server's idle watchdog closes and what it cleans up with them. One
// registered client takes the edit lock and falls silent, another keeps sending, and a third
// connection never registers. After the loop the first must be gone with its lock free, while the
// other two still answer.
TEST(TcpWatchdogTest, ClosesASilentClientAndReleasesItsLockWhileAChattyOneStays) {
    // It looks every 100 ms for clients silent for 1500 ms. The loop runs for 3 s, twice that
    // limit, and its 200 ms pauses keep the chatty client well below it.
    ServerProcess server(WithArguments({"--watchdog-interval", "100", "--silence-limit", "1500"}));
    auto silent = Registered(server, "silent");
    ASSERT_EQ(silent->TryFileMod().code, 200);
    auto chatty = Registered(server, "chatty");
    auto unregistered = RawConnection(server);
    const auto started = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - started < 3s) {
        // Any line counts as activity, an unknown one too.
        ASSERT_EQ(chatty->Connection().Command("NO SUCH COMMAND").code, 400);
        const int state = chatty->FileStat().code;
        // The silent client is closed somewhere during the loop, so both the reply for a held
        // lock, 214, and the one for a free file, 210, are right.
        ASSERT_TRUE(state == 214 || state == 210) << state;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_TRUE(silent->Connection().ServerClosed());
    EXPECT_TRUE(server.WaitForLog("Timeout waiting for 127.0.0.1 -> Disconnecting"));
    EXPECT_TRUE(WaitUntil([&] { return chatty->TryFileMod().code == 200; }, kReplyTimeout))
        << "the silent client's lock was released";
    EXPECT_EQ(unregistered->Command("FILESTAT").code, 210) << "unregistered connections stay";
    AdminMonitor manager(server);
    EXPECT_TRUE(manager.WaitFor("cldel:" + IDOf("silent")));
    EXPECT_EQ(manager.Count("cldel:" + IDOf("chatty")), 0u);
}

TEST(TcpWatchdogTest, ADefaultWatchdogLeavesQuietClientsAlone) {
    ServerProcess server;
    auto quiet = Registered(server, "quiet");
    ASSERT_EQ(quiet->FileStat().code, 210);
    // As long as the limit in the test above, but here the server runs with its defaults.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(quiet->FileStat().code, 210);
    EXPECT_EQ(server.ReadLog().find("Timeout waiting for"), std::string::npos);
}

}  // namespace
}  // namespace vnt::test
