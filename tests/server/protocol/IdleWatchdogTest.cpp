// SPDX-License-Identifier: GPL-3.0-or-later
// IdleWatchdog against a started service with a hand-moved tick counter and fake
// connections.
#include "server/protocol/IdleWatchdog.h"
#include "tests/server/protocol/ServiceFixture.h"

namespace vnt::test {
namespace {

// In milliseconds: 15 minutes.
constexpr uint32_t kLimit = 900000;

class WatchdogTest : public ServiceFixture {
  protected:
    // Registers a client whose last command line was at the given tick.
    void RegisterAt(TestClient& client, const std::string& user, uint32_t tick) {
        // The order matters: registering also counts as activity, so the tick is set afterwards
        // and a command then stamps the entry with it. A failed ASSERT leaves only this helper,
        // and the calling test goes on.
        ASSERT_EQ(Register(client, user), "232 Ok\r\n");
        clock_->tick = tick;
        Run(client, "GETDOSTATS");
    }
};

TEST_F(WatchdogTest, ClosesRegisteredClientsSilentForTheLimitModuloTwoToThe32) {
    struct Case {
        const char* name;
        uint32_t lastTick;
        uint32_t now;
        bool closed;
    };
    // Silence is now minus lastTick in unsigned 32-bit arithmetic. In the short wrap case 0x100 -
    // 0xFFFFFF00 gives 0x200, or 512 ms, and the client stays. In the long one 900000 - 0xFFFF0000
    // gives 965536 ms, which is over the limit. A signed or widened subtraction would get both
    // wrong.
    const Case cases[] = {
        {"14 minutes", 1000, 1000 + 14 * 60000, false},
        {"just under the limit", 1000, 1000 + kLimit - 1, false},
        {"exactly the limit", 1000, 1000 + kLimit, true},
        {"16 minutes", 1000, 1000 + 16 * 60000, true},
        {"after a wrap, short", 0xFFFFFF00u, 0x00000100u, false},
        {"after a wrap, long", 0xFFFF0000u, kLimit, true},
        {"a tick counter just before the wrap", 0u, 0xFFFFFFFFu, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own service, so neither the registered "anna" nor a log line from an
        // earlier case can affect the result.
        StartService();
        IdleWatchdog watchdog(*service_);
        TestClient client("192.0.2.77");
        RegisterAt(client, "anna", c.lastTick);
        clock_->tick = c.now;
        watchdog.Check();
        EXPECT_EQ(client.connection.disconnects, c.closed ? 1 : 0);
        EXPECT_EQ(Logged("Timeout waiting for 192.0.2.77 -> Disconnecting"), c.closed);
        // The check changes no entry; the connection's own disconnect handling does.
        EXPECT_TRUE(EntryOf(IDOf("anna")).Connected);
        service_->ServiceStop();
        service_.reset();
    }
}

TEST_F(WatchdogTest, SkipsUnregisteredDisconnectedAndActiveClients) {
    StartService();
    IdleWatchdog watchdog(*service_);
    TestClient silent("192.0.2.1"), chatty("192.0.2.2"), gone("192.0.2.3"), stranger;
    RegisterAt(silent, "silent", 100);
    RegisterAt(gone, "gone", 100);
    // From here the entry counts as disconnected, so its silence must no longer lead to a close.
    processor_->OnDisconnect(gone.session);
    RegisterAt(chatty, "chatty", 100);
    // One check a minute, with silence growing to 16 * 60000 = 960000 ms for the client that sends
    // nothing. The commands run before the check at the same tick, so the chatty client is never
    // silent for more than a minute.
    for (uint32_t minute = 1; minute <= 16; ++minute) {
        clock_->tick = 100 + minute * 60000;
        // Odd minutes send a line that is no command, which must renew the activity just as a
        // valid one does.
        Run(chatty, minute % 2 ? "NOT A COMMAND" : "FILESTAT");
        Run(stranger, "FILESTAT");
        watchdog.Check();
    }
    // The fake connection only counts the calls and the entry stays connected, so the next check
    // closes it again.
    EXPECT_EQ(silent.connection.disconnects, 2);  // at minutes 15 and 16
    EXPECT_EQ(chatty.connection.disconnects, 0);
    EXPECT_EQ(gone.connection.disconnects, 0);
    EXPECT_EQ(stranger.connection.disconnects, 0);
}

TEST_F(WatchdogTest, AClientSilentSinceItsRegistrationGetsTheWholeLimit) {
    StartService();
    IdleWatchdog watchdog(*service_);
    TestClient client;
    // With the counter at 2700000, an entry whose activity still stood at 0 after registering
    // would look 45 minutes silent and be closed at the first check.
    clock_->tick = 3 * kLimit;  // the system has been up for a while
    ASSERT_EQ(Register(client, "anna"), "232 Ok\r\n");
    // First 899999 ms after the registration, then one tick more to reach the limit exactly.
    clock_->tick += kLimit - 1;
    watchdog.Check();
    EXPECT_EQ(client.connection.disconnects, 0);
    clock_->tick += 1;
    watchdog.Check();
    EXPECT_EQ(client.connection.disconnects, 1);
}

// A download or upload on a slow link sends no command line for as long as it lasts; its data
// moving keeps the client connected, and only silence in both counts.
TEST_F(WatchdogTest, FileDataMovingCountsAsActivity) {
    struct Case {
        const char* name;
        std::optional<uint32_t> lastTransfer;  // ticks before the check
        bool closed;
    };
    const Case cases[] = {
        {"no transfer", std::nullopt, true},
        {"data moved a moment ago", 1000, false},
        {"data moved just within the limit", kLimit - 1, false},
        {"the transfer stalled for the limit", kLimit, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartService();
        IdleWatchdog watchdog(*service_);
        TestClient client;
        RegisterAt(client, "anna", 5000);
        // The last command is 30 minutes old in each case, so the time of the last transfer alone
        // decides whether the client stays.
        const uint32_t now = 5000 + 2 * kLimit;
        // Without a value the connection keeps reporting no transfer, and command silence alone
        // counts.
        if (c.lastTransfer) client.connection.lastTransfer = now - *c.lastTransfer;
        clock_->tick = now;
        watchdog.Check();
        EXPECT_EQ(client.connection.disconnects, c.closed ? 1 : 0);
        service_->ServiceStop();
        service_.reset();
    }
}

TEST_F(WatchdogTest, DoesNothingWhileNoCommandServerListens) {
    StartService("", /*listening=*/false);
    IdleWatchdog watchdog(*service_);
    TestClient client;
    RegisterAt(client, "anna", 0);
    // Twice the limit has passed, so only the missing listener can be what keeps the client
    // connected.
    clock_->tick = 2 * kLimit;
    watchdog.Check();
    EXPECT_EQ(client.connection.disconnects, 0);
}

TEST_F(WatchdogTest, TimerRunsChecksOnTheMainLoopAtTheGivenInterval) {
    StartService();
    // A check every 20 ms with a limit of 50 ticks. The timer follows real time while silence
    // follows the fake clock, which is why the tick is set to 60 by hand and then stays there.
    IdleWatchdog watchdog(*service_, std::chrono::milliseconds(20), 50);
    TestClient client;
    RegisterAt(client, "anna", 0);
    clock_->tick = 60;
    watchdog.Start();
    loop_.run_for(std::chrono::milliseconds(150));
    // About seven checks fit into 150 ms; asking for only two leaves room for a slow machine.
    EXPECT_GE(client.connection.disconnects, 2);
    watchdog.Stop();
    const int afterStop = client.connection.disconnects;
    // An event loop that has run out of work returns from run_for at once until it is restarted.
    // Without this, the second run could not show that a timer was still going.
    loop_.restart();
    loop_.run_for(std::chrono::milliseconds(100));
    EXPECT_EQ(client.connection.disconnects, afterStop);
}

TEST_F(WatchdogTest, AFailingDisconnectIsLoggedAndTheCheckGoesOn) {
    class FailingConnection : public ClientContext {
      public:
        void Disconnect() override { throw std::runtime_error("socket gone"); }
    };
    StartService();
    IdleWatchdog watchdog(*service_);
    FailingConnection failing;
    TestClient failingClient, other("192.0.2.2");
    // The session must point at the throwing connection before the check runs, since the check
    // disconnects through the session's context.
    failingClient.session.context = &failing;
    RegisterAt(failingClient, "zeta", 0);  // checked before "other": entries go last to first
    RegisterAt(other, "other", 0);
    clock_->tick = kLimit;
    watchdog.Check();
    EXPECT_TRUE(Logged("(Timeout disconnect) Error disconnecting client: socket gone"));
    // The exception from the entry handled first must not keep later entries from being checked.
    EXPECT_EQ(other.connection.disconnects, 1);
}

}  // namespace
}  // namespace vnt::test
