// SPDX-License-Identifier: GPL-3.0-or-later
// vntadmin session follows the real server's log by its line count: every new line comes once,
// in order, while the server's small in-memory log keeps dropping its oldest lines, and a
// session that fell behind what the log still holds gets what it holds, nothing twice.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "adminsocket/FdIo.h"
#include "tests/integration/adminpipe/AdminJsonFixture.h"

namespace vnt::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kKnockLine = "TCP CONNECT (127.0.1.";

// Connects from the loopback address 127.0.1.n, waits for the greeting and hangs up: the
// server's log then names that address.
void KnockFrom(const ServerProcess& server, int n) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl((127u << 24) | (1u << 8) | static_cast<uint32_t>(n));
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(server.TcpPort()));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(::connect(fd.Get(), reinterpret_cast<sockaddr*>(&remote), sizeof remote), 0);
    ASSERT_TRUE(WaitReadable(fd.Get(), 10s));
    char greeting[256];
    ASSERT_GT(::recv(fd.Get(), greeting, sizeof greeting, 0), 0);
}

// The knocks that lines name, in their order.
std::vector<int> KnocksIn(const JsonValue& lines) {
    std::vector<int> knocks;
    if (!lines.IsArray()) return knocks;
    for (const JsonValue& line : lines.AsArray()) {
        const size_t at = line.IsString() ? line.AsString().find(kKnockLine) : std::string::npos;
        if (at != std::string::npos)
            knocks.push_back(std::stoi(line.AsString().substr(at + std::strlen(kKnockLine))));
    }
    return knocks;
}

bool IsLogEvent(const JsonValue& line) {
    return At(line, {"event"}) == JsonValue("log");
}

// The knocks the session's log events name until one names `last`; the last event's apart.
struct Followed {
    std::vector<int> all;
    std::vector<int> lastEvent;
};

Followed FollowUntil(SessionProcess& session, int last) {
    Followed followed;
    while (std::find(followed.all.begin(), followed.all.end(), last) == followed.all.end()) {
        const JsonValue line = session.Next(10s);
        if (line.IsNull()) break;
        if (!IsLogEvent(line)) continue;
        followed.lastEvent = KnocksIn(At(line, {"lines"}));
        followed.all.insert(followed.all.end(), followed.lastEvent.begin(),
                            followed.lastEvent.end());
    }
    return followed;
}

std::vector<int> Range(int first, int last) {
    std::vector<int> range(static_cast<size_t>(last - first + 1));
    std::iota(range.begin(), range.end(), first);
    return range;
}

ServerOptions SmallLog() {
    ServerOptions options;
    options.config = {{"Logging", "MaxLogSize", "1"}};  // 1024 characters: some 20 lines
    return options;
}

std::unique_ptr<SessionProcess> Ready(const ServerProcess& server, const std::string& poll) {
    auto session = StartSession(server.PipePath(), poll);
    for (JsonValue line = session->Next(); !line.IsNull(); line = session->Next()) {
        if (IsLogEvent(line)) {
            EXPECT_EQ(KnocksIn(At(line, {"lines"})), std::vector<int>{});
        }
        if (At(line, {"event"}) == JsonValue("snapshot_complete")) return session;
    }
    ADD_FAILURE() << "no snapshot";
    return session;
}

TEST(SessionLogFollowTest, EveryNewLineComesOnceWhileTheLogDropsItsOldestLines) {
    ServerProcess server(SmallLog());
    auto session = Ready(server, "50");
    constexpr int kKnocks = 45, kBetweenPolls = 3;
    std::vector<int> followed;
    for (int knock = 1; knock <= kKnocks; ++knock) {
        KnockFrom(server, knock);
        if (knock % kBetweenPolls != 0) continue;
        const std::vector<int> got = FollowUntil(*session, knock).all;
        followed.insert(followed.end(), got.begin(), got.end());
    }
    EXPECT_EQ(followed, Range(1, kKnocks));
    // The server's log holds only the newest of them: the session followed it across drops.
    session->Send(R"({"id": 1, "command": "log"})");
    const std::vector<int> held = KnocksIn(At(session->AnswerOf(1), {"result", "lines"}));
    ASSERT_FALSE(held.empty());
    EXPECT_GT(held.front(), 1);
    EXPECT_EQ(held.back(), kKnocks);
}

TEST(SessionLogFollowTest, ASessionBehindTheDroppedLinesGetsWhatTheLogHoldsAndNothingTwice) {
    ServerProcess server(SmallLog());
    // Polls far apart: the knocks overrun the in-memory log before the next one.
    auto session = Ready(server, "3000");
    constexpr int kKnocks = 60;
    for (int knock = 1; knock <= kKnocks; ++knock) KnockFrom(server, knock);
    const Followed followed = FollowUntil(*session, kKnocks);
    ASSERT_FALSE(followed.lastEvent.empty());
    EXPECT_EQ(followed.lastEvent, Range(followed.lastEvent.front(), kKnocks));
    EXPECT_TRUE(std::is_sorted(followed.all.begin(), followed.all.end()) &&
                std::adjacent_find(followed.all.begin(), followed.all.end()) == followed.all.end())
        << "in order and none twice";
    EXPECT_GT(followed.all.front(), 1) << "the oldest knocks had dropped off";
}

}  // namespace
}  // namespace vnt::test
