// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <asio.hpp>
#include <memory>
#include <vector>

#include "bench/vntload/LoadOptions.h"
#include "bench/vntload/RunControl.h"
#include "bench/vntload/RunResult.h"
#include "bench/vntload/Workload.h"

namespace vntload {

class LoadWorker;

// Runs one load from start to end on the calling thread's behalf: starts the workers, waits for
// the connections to be set up (at most the set-up time-out), opens the measured window (warm-up,
// then the duration or the request budget), stops the workers and merges their figures. Every
// wait is bounded, so Run() returns by itself even when the server stops answering. A poll run
// with --upload-every drives the saving client beside it through a second control of its own,
// on the same schedule.
class LoadRunner {
  public:
    LoadRunner(const LoadOptions& options, const Workload& workload,
               asio::ip::tcp::endpoint target);
    ~LoadRunner();

    RunResult Run();

  private:
    // The client that saves beside the main connections, with its own options and workload.
    struct Side {
        Side(const LoadOptions& main, const asio::ip::tcp::endpoint& target);

        LoadOptions options;
        std::unique_ptr<Workload> workload;
        RunControl control;
    };

    bool SetUpDone() const;
    void OpenWindow(RunControl::Clock::time_point setupEnd);
    void Measure(RunResult& result);
    void StopAll(RunResult& result);
    static void Stop(std::vector<std::unique_ptr<LoadWorker>>& workers, const RunControl& control,
                     WorkerStats& totals);

    RunControl control_;
    std::unique_ptr<Side> side_;
    std::vector<std::unique_ptr<LoadWorker>> workers_;
    std::vector<std::unique_ptr<LoadWorker>> sideWorkers_;
};

}  // namespace vntload
