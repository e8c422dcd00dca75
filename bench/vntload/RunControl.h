// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "bench/vntload/LoadOptions.h"
#include "bench/vntload/Workload.h"

namespace vntload {

// State the runner shares with its worker threads. The configuration and the time points are
// written by the runner before it starts the workers or opens their start gates (both go
// through the workers' io_contexts, which orders the writes before any read); the counters are
// atomics written by the workers and watched by the runner.
struct RunControl {
    using Clock = std::chrono::steady_clock;

    RunControl(const LoadOptions& options, const Workload& workload,
               asio::ip::tcp::endpoint target);

    // Takes one measured request from the budget; false once it is spent.
    bool TakeRequest();
    // Where connection `index` connects from; none: the kernel's choice.
    std::optional<asio::ip::address> SourceOf(int index) const;

    const LoadOptions& options;
    const Workload& workload;
    const asio::ip::tcp::endpoint target;

    Clock::time_point loopStart{};
    Clock::time_point measureStart{};
    Clock::time_point deadline = Clock::time_point::max();

    std::atomic<int> setUpDone{0};  // connections whose set-up ended, either way
    std::atomic<int> running{0};    // coroutines that have not finished yet
    std::atomic<bool> stopping{false};
    std::atomic<bool> budgetSpent{false};

  private:
    const int sources_;   // loopback source addresses the connections are spread over
    const bool bounded_;  // false: no request limit
    std::atomic<std::int64_t> budget_;
};

}  // namespace vntload
