// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "bench/vntload/LatencyHistogram.h"

namespace vntload {

// What one worker thread counted; merged into the run's totals when the workers have ended.
struct WorkerStats {
    LatencyHistogram latency;       // measured requests
    LatencyHistogram setupLatency;  // connect and set-up of each established connection
    std::uint64_t requests = 0;
    std::uint64_t bytes = 0;
    std::uint64_t established = 0;
    std::uint64_t refused = 0;
    std::uint64_t failedSetup = 0;
    std::uint64_t failedLoop = 0;
    std::chrono::steady_clock::time_point lastCompletion{};
    std::string firstError;

    void Merge(const WorkerStats& other);
    void NoteError(const std::string& text);
};

// The figures of a whole run.
struct RunResult {
    WorkerStats totals;
    int connections = 0;
    double setupSeconds = 0;
    double measuredSeconds = 0;
    std::optional<long> rssBeforeKb;
    std::optional<long> rssAfterKb;
    // CPU time the server processes spent from the start of the measured window to its end.
    std::optional<double> serverCpuSeconds;
    // The saves of the client beside a poll run (--upload-every): one request per save.
    std::optional<WorkerStats> uploads;
};

}  // namespace vntload
