// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <asio.hpp>
#include <memory>
#include <thread>
#include <vector>

#include "bench/vntload/BufferedConnection.h"
#include "bench/vntload/RunControl.h"
#include "bench/vntload/RunResult.h"

namespace vntload {

// One generator thread with its own io_context and its share of the connections. A fixed
// number of launcher coroutines connect and set up the connections (so at most that many
// set-ups are in flight); each established connection then waits at the start gate, runs the
// workload's loop until the deadline (or waits at the stop gate when the workload does not
// loop) and closes. The runner opens the gates from its own thread; everything else happens on
// this worker's thread. Failures are counted in the worker's stats, never thrown.
class LoadWorker {
  public:
    LoadWorker(RunControl& control, std::vector<int> indices, int launchers);
    ~LoadWorker();

    void Start();
    void OpenStartGate();
    void OpenStopGate();
    // Ends the io_context even though coroutines are still waiting (a server that hangs).
    void ForceStop();
    void Join();
    // Valid after Join().
    const WorkerStats& Stats() const { return stats_; }

  private:
    asio::awaitable<void> Launch();
    asio::awaitable<void> Hold(std::shared_ptr<BufferedConnection> connection, int index);
    asio::awaitable<void> Loop(BufferedConnection& connection, int index);
    void CountSetUpFailure(const std::exception& failure);

    RunControl& control_;
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    asio::steady_timer startGate_;
    asio::steady_timer stopGate_;
    std::vector<int> indices_;
    std::size_t next_ = 0;
    int launchers_;
    WorkerStats stats_;
    std::thread thread_;
};

}  // namespace vntload
