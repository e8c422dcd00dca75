// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/UsableCpus.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

namespace vnt {

namespace {

struct CpuSetFree {
    void operator()(cpu_set_t* set) const { CPU_FREE(set); }
};

// The kernel refuses a mask smaller than its own CPU count with EINVAL: the set grows until it
// is taken, up to far more CPUs than any machine has.
constexpr int kFirstSetSize = 1024;
constexpr int kLargestSetSize = 1 << 20;

}  // namespace

unsigned UsableCpuCount() {
    for (int cpus = kFirstSetSize; cpus <= kLargestSetSize; cpus *= 2) {
        const std::unique_ptr<cpu_set_t, CpuSetFree> set(CPU_ALLOC(cpus));
        if (!set) break;
        const size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set.get());
        if (::sched_getaffinity(0, size, set.get()) == 0) {
            return static_cast<unsigned>(std::max(1, CPU_COUNT_S(size, set.get())));
        }
        if (errno != EINVAL) break;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace vnt
