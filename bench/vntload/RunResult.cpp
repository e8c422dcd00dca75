// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/RunResult.h"

#include <algorithm>

namespace vntload {

// Folds one worker's figures into another's: histograms merge, counters add up and the later
// completion time is kept. An error text already held wins over the incoming one, so the merge
// order decides which error a run reports.
void WorkerStats::Merge(const WorkerStats& other) {
    latency.Merge(other.latency);
    setupLatency.Merge(other.setupLatency);
    requests += other.requests;
    bytes += other.bytes;
    established += other.established;
    refused += other.refused;
    failedSetup += other.failedSetup;
    failedLoop += other.failedLoop;
    lastCompletion = std::max(lastCompletion, other.lastCompletion);
    if (firstError.empty()) firstError = other.firstError;
}

void WorkerStats::NoteError(const std::string& text) {
    if (firstError.empty()) firstError = text;
}

}  // namespace vntload
