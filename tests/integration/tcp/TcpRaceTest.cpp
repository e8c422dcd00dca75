// SPDX-License-Identifier: GPL-3.0-or-later
// Two workstations asking for the edit lock at the same moment, many times over.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "tests/support/ServerTraffic.h"

namespace vnt::test {
namespace {

TEST(TcpRaceTest, ExactlyOneOfTwoSimultaneousLockRequestsWinsEveryRound) {
    constexpr int kRounds = 200;
    ServerProcess server;
    auto anna = Registered(server, "anna");
    auto bob = Registered(server, "bob");
    client::WorkstationClient* clients[2] = {anna.get(), bob.get()};
    int replies[2] = {};
    std::vector<std::pair<int, int>> outcomes(kRounds);
    // The three barriers cut each round into phases: both ask together, both have their reply, and
    // the lock is free again before the next round starts.
    std::barrier asked(2), answered(2), released(2);
    auto contender = [&](int me) {
        for (int round = 0; round < kRounds; ++round) {
            asked.arrive_and_wait();
            replies[me] = clients[me]->TryFileMod().code;
            answered.arrive_and_wait();
            // One thread records for both. The answered barrier guarantees that both replies are
            // written, and the released barrier keeps them from being overwritten meanwhile.
            if (me == 0) outcomes[round] = {replies[0], replies[1]};
            // The winner holds the lock until both replies are in. Releasing it sooner could let
            // the slower request succeed too, giving 200 and 200.
            if (replies[me] == 200) clients[me]->EndFileMod();
            released.arrive_and_wait();
        }
    };
    std::thread first(contender, 0);
    std::thread second(contender, 1);
    first.join();
    second.join();
    for (int round = 0; round < kRounds; ++round) {
        const auto [a, b] = outcomes[round];
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_TRUE((a == 200 && b == 214) || (a == 214 && b == 200)) << a << " " << b;
    }
}

}  // namespace
}  // namespace vnt::test
