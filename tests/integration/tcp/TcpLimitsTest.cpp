// SPDX-License-Identifier: GPL-3.0-or-later
// What the real vntserver allows connections that have not registered, clients with many IDs
// and the process's descriptors, with low limits from its command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/support/LoopbackSocket.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ServerTraffic.h"

namespace vnt::test {
namespace {

using Clock = std::chrono::steady_clock;

using Socket = LoopbackSocket;

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(TcpLimitsTest, AQuietUnregisteredConnectionIsClosedAfterItsOwnLimit) {
    ServerProcess server(WithArguments({"--unregistered-limit", "1"}));
    auto quiet = RawConnection(server);
    auto talking = RawConnection(server);
    auto registered = Registered(server, "anna");
    const auto started = Clock::now();
    while (Clock::now() - started < 3s) {
        ASSERT_EQ(talking->Command("PASSMODE").code, 242) << "a line is activity";
        std::this_thread::sleep_for(250ms);
    }
    EXPECT_TRUE(quiet->ServerClosed());
    EXPECT_TRUE(server.WaitForLog("Timeout waiting for 127.0.0.1 -> Disconnecting"));
    EXPECT_EQ(talking->Command("FILESTAT").code, 210);
    EXPECT_EQ(registered->FileStat().code, 210) << "registered clients keep their own limit";
}

TEST(TcpLimitsTest, SlowTransfersKeepARegisteredClientThatSendsNoLine) {
    ServerProcess server(WithArguments({"--watchdog-interval", "100", "--silence-limit", "1500"}));
    // Large enough to outlast the limit several times at the pace read below, and to go on
    // well after the socket buffers are full.
    const std::string content(64 << 20, 'p');
    WriteFile(server.DefaultPhraseFile(), content);
    auto anna = Registered(server, "anna");
    size_t received = 0;
    const auto started = Clock::now();
    const auto reply = anna->GetFile(true, [&](std::string_view piece) {
        received += piece.size();
        std::this_thread::sleep_for(std::chrono::microseconds(piece.size() / 16));  // ~16 MB/s
    });
    ASSERT_EQ(reply.code, 200);
    EXPECT_EQ(received, content.size());
    EXPECT_GT(Clock::now() - started, 3s) << "the download outlasted the limit";

    ASSERT_EQ(anna->TryFileMod().code, 200);
    ASSERT_EQ(anna->Connection().Command("UPDATEFILE").code, 200);
    const auto uploadStart = Clock::now();
    int pieces = 0;
    anna->Connection().WritePayload(32 * 4096, [&](char* buffer, size_t size) -> size_t {
        if (pieces++ == 32) return 0;
        std::this_thread::sleep_for(100ms);
        const size_t piece = std::min<size_t>(size, 4096);
        std::fill_n(buffer, piece, 'u');
        return piece;
    });
    EXPECT_GT(Clock::now() - uploadStart, 3s) << "the upload outlasted the limit";
    bool uploadFailed = true;
    EXPECT_EQ(anna->EndFileMod(&uploadFailed).code, 200);
    EXPECT_FALSE(uploadFailed);
    EXPECT_EQ(server.ReadLog().find("Timeout waiting for"), std::string::npos);
}

TEST(TcpLimitsTest, UnregisteredConnectionsPerAddressAreCapped) {
    ServerProcess server(WithArguments({"--max-unregistered-per-address", "3"}));
    std::vector<std::unique_ptr<Socket>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(std::make_unique<Socket>("127.0.0.1", server.TcpPort()));
        ASSERT_EQ(waiting.back()->ReadLine(), "204 Ok");
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Socket("127.0.0.1", server.TcpPort()).ReadLine(), "") << "closed at once";
    }
    EXPECT_EQ(Socket("127.0.0.2", server.TcpPort()).ReadLine(), "204 Ok")
        << "another address has its own count";
    // A connection that registers no longer counts against its address.
    waiting.front()->Send("REGISTER 8.1.0 PC WG anna");
    ASSERT_EQ(waiting.front()->ReadLine(), "232 Ok");
    EXPECT_EQ(Socket("127.0.0.1", server.TcpPort()).ReadLine(), "204 Ok");
    waiting.back().reset();  // nor does one that has gone
    EXPECT_TRUE(WaitUntil(
        [&] { return Socket("127.0.0.1", server.TcpPort()).ReadLine() == "204 Ok"; }, 5s));
    const std::string line =
        "TCP Server Message: too many unregistered connections from one address, new "
        "connection closed (1 time)";
    ASSERT_TRUE(server.WaitForLog(line));
    EXPECT_EQ(Occurrences(server.ReadLog(), "too many unregistered connections"), 1u)
        << "the later refusals are counted in the next line a minute later";
}

TEST(TcpLimitsTest, TheKnownClientsListIsBoundedForNewIDsOnly) {
    ServerProcess server(WithArguments({"--max-known-clients", "2"}));
    auto anna = Registered(server, "anna");
    auto bob = Registered(server, "bob");
    for (const char* user : {"carl", "dora"}) {
        SCOPED_TRACE(user);
        auto refused = Connect(server);
        EXPECT_EQ(refused->Register({"8.1.0", "PC", "WG", user}).code, 500);
        EXPECT_TRUE(refused->Connection().ServerClosed());
    }
    anna.reset();
    auto annaAgain = RegisteredAgain(server, "anna");
    ASSERT_TRUE(annaAgain);
    EXPECT_EQ(annaAgain->FileStat().code, 210) << "a known ID still registers";
    const std::string line =
        "The list of known clients is full, registration of a new client refused (1 time)";
    ASSERT_TRUE(server.WaitForLog(line));
    EXPECT_EQ(Occurrences(server.ReadLog(), "The list of known clients is full"), 1u);
    server.Stop();
    EXPECT_EQ(Occurrences(ReadFile(server.DataDir() / "clients.txt"), "\n"), 3u)
        << "the header line and the two clients";
}

// Many IDs on one connection (each REGISTER adds one) must not stall the other clients, neither
// while they register nor when the connection drops and every one of them is released.
TEST(TcpLimitsTest, FiveThousandIDsOnOneConnectionComeAndGoWithoutStallingOthers) {
    constexpr int kIDs = 5000;
    // A stall from walking every ID of the connection for each one lasts seconds and grows with
    // the square of the IDs; releasing one batch of IDs takes about 10 ms in a debug build. The
    // margin above that absorbs a reply delayed by a busy machine or a sanitizer.
    constexpr auto kWorstAllowed = 250ms;
    ServerProcess server;
    auto watcher = Registered(server, "watcher");
    std::atomic<bool> polling{true};
    std::atomic<int64_t> worstMicroseconds{0};
    std::thread poller([&] {
        while (polling) {
            const auto sent = Clock::now();
            if (watcher->FileStat().code != 210) return;
            const auto took =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent);
            worstMicroseconds = std::max<int64_t>(worstMicroseconds, took.count());
            std::this_thread::sleep_for(1ms);
        }
    });
    {
        auto many = RawConnection(server);
        for (int i = 0; i < kIDs; ++i) {
            ASSERT_EQ(many->Command("REGISTER 8.1.0 PC WG user" + std::to_string(i)).code, 232)
                << i;
        }
    }
    const auto last = RegisteredAgain(server, "user" + std::to_string(kIDs - 1));
    polling = false;
    poller.join();
    ASSERT_TRUE(last) << "every ID was released when the connection dropped";
    EXPECT_EQ(watcher->FileStat().code, 210);
    EXPECT_LT(worstMicroseconds.load(), std::chrono::microseconds(kWorstAllowed).count());
}

// The server is brought to its descriptor limit from outside: a connection that arrives then
// is closed at once instead of waiting unserved, open connections go on being served, and a
// new connection is served as soon as a descriptor is free again.
TEST(TcpLimitsTest, AtTheDescriptorLimitNewConnectionsAreClosedAndServedAgainLater) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own check of a polymorphic object opens a pipe; at the descriptor limit
    // that fails and they end the server with a false report.
    GTEST_SKIP() << "runs in a build without sanitizers";
#endif
    ServerProcess server;
    auto anna = Registered(server, "anna");
    const auto descriptors = [&] {
        const auto folder = std::filesystem::path("/proc") / std::to_string(server.Pid()) / "fd";
        return std::distance(std::filesystem::directory_iterator(folder), {});
    };
    constexpr int kRoom = 4;
    const std::string limit = std::to_string(descriptors() + kRoom);
    ASSERT_EQ(RunProgram({"prlimit", "--pid", std::to_string(server.Pid()),
                          "--nofile=" + limit + ":" + limit})
                  .exitCode,
              0);
    std::vector<std::unique_ptr<Socket>> idle;
    std::string answer = "204 Ok";
    for (int i = 0; i < 4 * kRoom && answer == "204 Ok"; ++i) {
        idle.push_back(std::make_unique<Socket>("127.0.0.1", server.TcpPort()));
        answer = idle.back()->ReadLine();
    }
    ASSERT_EQ(answer, "") << "a connection beyond the limit is closed at once";
    idle.pop_back();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Socket("127.0.0.1", server.TcpPort()).ReadLine(), "");
    EXPECT_EQ(anna->FileStat().code, 210) << "open connections are still served";

    idle.pop_back();
    EXPECT_TRUE(
        WaitUntil([&] { return Socket("127.0.0.1", server.TcpPort()).ReadLine() == "204 Ok"; }, 5s))
        << "served again once a descriptor is free";
    idle.clear();
    const std::string line = "TCP Server Listen Error: Too many open files, new connection closed";
    ASSERT_TRUE(server.WaitForLog(line + " (1 time)"));
    EXPECT_EQ(Occurrences(server.ReadLog(), "Too many open files"), 1u) << "no flood";
}

}  // namespace
}  // namespace vnt::test
