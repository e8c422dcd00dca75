// SPDX-License-Identifier: GPL-3.0-or-later
// The CPU count follows the affinity mask of the thread that asks, as a server started under
// taskset sees it, not the machine's online CPUs.
#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

#include "server/protocol/UsableCpus.h"

namespace vnt {
namespace {

std::vector<int> AllowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(::sched_getaffinity(0, sizeof(set), &set), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    }
    return cpus;
}

// Counts in a thread of its own that is restricted to the first `count` allowed CPUs.
unsigned CountOnCpus(const std::vector<int>& cpus, size_t count) {
    unsigned counted = 0;
    std::thread pinned([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (size_t i = 0; i < count; ++i) CPU_SET(cpus[i], &set);
        ASSERT_EQ(::sched_setaffinity(0, sizeof(set), &set), 0);
        counted = UsableCpuCount();
    });
    pinned.join();
    return counted;
}

TEST(UsableCpusTest, CountsTheCpusOfTheAffinityMask) {
    const std::vector<int> cpus = AllowedCpus();
    ASSERT_FALSE(cpus.empty());
    EXPECT_EQ(UsableCpuCount(), cpus.size());
    for (size_t count : {size_t{1}, size_t{2}, cpus.size() - 1}) {
        if (count < 1 || count > cpus.size()) continue;
        SCOPED_TRACE(count);
        EXPECT_EQ(CountOnCpus(cpus, count), count);
    }
}

}  // namespace
}  // namespace vnt
