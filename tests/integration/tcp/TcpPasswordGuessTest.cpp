// SPDX-License-Identifier: GPL-3.0-or-later
// Password guessing against the real vntserver: one address that keeps guessing is slowed to a
// handful of checked guesses, however many connections it uses, while another address logs in
// at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "client/workstation/WorkstationClient.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/ServerTraffic.h"

namespace vnt::test {
namespace {

using Clock = std::chrono::steady_clock;

// One guess on a connection of its own, as a guessing program would make it: the greeting,
// PASS, the reply (the server then closes the connection).
void Guess(int port, const std::string& host, const std::string& password) {
    client::ClientConnection connection(host, port, 90s);
    connection.ReadLine();
    connection.Command("PASS " + client::PassParameter(password));
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
        return line.find(part) != std::string::npos;
    }));
}

TEST(TcpPasswordGuessTest, OneAddressIsSlowedToAFewGuessesWhileAnotherLogsInAtOnce) {
    ServerProcess server(WithConfig({{"Network", "Password", "right"}}));
    constexpr int kGuessers = 8;
    constexpr auto kGuessing = 8s;
    std::atomic<int> attempts{0};
    std::vector<std::jthread> guessers;
    const auto end = Clock::now() + kGuessing;
    for (int i = 0; i < kGuessers; ++i) {
        guessers.emplace_back([&, i] {
            for (int n = 0; Clock::now() < end; ++n) {
                try {
                    Guess(server.TcpPort(), "127.0.0.1", "guess-" + std::to_string(i * 100000 + n));
                } catch (const client::ClientError&) {
                    // A refused or closed connection is one more attempt all the same.
                }
                ++attempts;
            }
        });
    }
    std::this_thread::sleep_for(2s);  // the guessing address is locked out by now
    const auto started = Clock::now();
    LoopbackSocket other("127.0.0.2", server.TcpPort());
    EXPECT_EQ(other.ReadLine(), "204 Ok");
    other.Send("PASS " + client::PassParameter("right"));
    EXPECT_EQ(other.ReadLine(), "200 Ok");
    other.Send("REGISTER 8.1.0 PC2 WG anna");
    EXPECT_EQ(other.ReadLine(), "232 Ok");
    EXPECT_LT(Clock::now() - started, 1s) << "another address is not slowed";
    guessers.clear();  // joins them

    AdminMonitor admin(server);
    admin.Send("getlog");
    std::vector<std::string> log;
    for (const std::string& message : admin.Received())
        if (message.starts_with("addlog:")) log.push_back(message.substr(7));
    // Checked guesses: 5, then one each time a lockout of 1, 2, 4 ... s has run out.
    const size_t checked = CountOf(log, "Wrong password (127.0.0.1)");
    RecordProperty("attempts", attempts.load());
    RecordProperty("checked", static_cast<int>(checked));
    EXPECT_GE(checked, 5u);
    EXPECT_LE(checked, 10u) << attempts << " attempts";
    EXPECT_GT(static_cast<size_t>(attempts), checked) << "the other attempts were refused";
    EXPECT_EQ(CountOf(log, "Wrong password (127.0.0.2)"), 0u);
    EXPECT_EQ(CountOf(log, "Too many wrong passwords, PASS refused without a check (127.0.0.1)"),
              1u)
        << "one line a minute";
}

TEST(TcpPasswordGuessTest, TheRightPasswordFromALockedOutAddressIsRefusedUntilTheLockoutEnds) {
    ServerProcess server(WithConfig({{"Network", "Password", "right"}}));
    for (int i = 0; i < 5; ++i) Guess(server.TcpPort(), "127.0.0.1", "wrong");
    client::WorkstationClient locked("127.0.0.1", server.TcpPort(), kReplyTimeout);
    const auto asked = Clock::now();
    EXPECT_EQ(locked.Authenticate("right").code, 500);
    EXPECT_GE(Clock::now() - asked, 500ms) << "the refusal waits for the lockout's end";
    client::WorkstationClient after("127.0.0.1", server.TcpPort(), kReplyTimeout);
    EXPECT_EQ(after.Authenticate("right").code, 200);
}

}  // namespace
}  // namespace vnt::test
