// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/LoadRunner.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "bench/vntload/LoadWorker.h"
#include "bench/vntload/ProcessCpu.h"
#include "bench/vntload/ServerMemory.h"
#include "bench/vntload/StopSignal.h"
#include "bench/vntload/WorkloadFactory.h"

namespace vntload {
namespace {

using Clock = RunControl::Clock;

// How long stopped workers get to close their connections before they are cut off.
constexpr std::chrono::seconds kStopGrace{5};
// Each wait in this file polls at this step, so a condition or a stop signal is noticed about 2 ms
// late at worst, plus scheduling delay.
constexpr std::chrono::milliseconds kWatchStep{2};

// The cast drops any fraction of a clock tick; a floating-point duration does not convert to the
// clock's integer one without it.
Clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Returns once `done` holds, the deadline has passed or a stop signal came.
void WaitUntil(const std::function<bool()>& done, Clock::time_point deadline) {
    // The condition is tested before the first sleep, so a wait whose condition already holds, or
    // whose deadline has passed, returns at once.
    while (!done() && !StopSignal::Raised() && Clock::now() < deadline) {
        std::this_thread::sleep_for(kWatchStep);
    }
}

// The condition is never true, so only the time or a stop signal ends this sleep; an interrupted
// run therefore skips the rest of its settle and hold times.
void Sleep(double seconds) {
    WaitUntil([] { return false; }, Clock::now() + Seconds(seconds));
}

// Tells another program (bench/run.sh) that the clients are in place; written whole, then moved.
void WriteReadyFile(const std::string& path) {
    if (path.empty()) return;
    const std::string partial = path + ".partial";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is renamed. A program watching for the final name therefore does not find a
    // half-written file.
    std::ofstream(partial) << "ready\n";
    std::rename(partial.c_str(), path.c_str());
}

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::max(0.0, std::chrono::duration<double>(to - from).count());
}

// Deals the connection indices out in turn, over no more workers than there are connections, so
// that no worker gets an empty share. Ten connections on four threads give shares of 3, 3, 2 and
// 2, the first holding 0, 4 and 8.
std::vector<std::unique_ptr<LoadWorker>> MakeWorkers(RunControl& control) {
    const LoadOptions& options = control.options;
    const int count = std::min(options.threads, options.connections);
    std::vector<std::vector<int>> shares(count);
    for (int index = 0; index < options.connections; ++index)
        shares[index % count].push_back(index);
    // Rounds up so that each worker has at least one launcher. A ramp of 256 over 3 workers gives
    // 86 each, so up to 258 set-ups can be in flight, slightly more than the ramp.
    const int launchers = (options.ramp + count - 1) / count;
    std::vector<std::unique_ptr<LoadWorker>> workers;
    for (auto& share : shares) {
        workers.push_back(std::make_unique<LoadWorker>(control, std::move(share), launchers));
    }
    return workers;
}

std::optional<long> ServerRss(const LoadOptions& options) {
    if (!options.serverPid) return std::nullopt;
    return ResidentKilobytes(*options.serverPid);
}

}  // namespace

// Members are initialised in the order they are declared: the workload is built from the options,
// and the control from both. Reordering them in the header would use a member before it exists.
LoadRunner::Side::Side(const LoadOptions& main, const asio::ip::tcp::endpoint& target)
    : options(main.UploadSide()),
      workload(MakeWorkload(options)),
      control(options, *workload, target) {}

LoadRunner::LoadRunner(const LoadOptions& options, const Workload& workload,
                       asio::ip::tcp::endpoint target)
    : control_(options, workload, std::move(target)) {
    // The target was moved into control_ above, so the side has to take it from there and not from
    // the parameter.
    if (options.uploadEveryMs > 0) side_ = std::make_unique<Side>(options, control_.target);
}

LoadRunner::~LoadRunner() = default;

// setUpDone counts finished attempts, failed ones included, so refused connections do not hold the
// run until the time-out. With a saving client, its single connection must have been tried as
// well.
bool LoadRunner::SetUpDone() const {
    const auto done = [](const RunControl& control) {
        return control.setUpDone.load() == control.options.connections;
    };
    return done(control_) && (!side_ || done(side_->control));
}

// The saving client keeps the main run's schedule, so its saves fall in the measured window.
void LoadRunner::OpenWindow(Clock::time_point setupEnd) {
    // The times have to be stored before the gates open, because the connections read them in
    // LoadWorker::Loop() as soon as they pass. With a warm-up of 1 s and a duration of 10 s,
    // requests sent from 1 s to 11 s after the end of set-up are measured.
    const LoadOptions& options = control_.options;
    if (control_.workload.Loops()) {
        control_.loopStart = setupEnd;
        control_.measureStart = setupEnd + Seconds(options.warmupSeconds);
        control_.deadline = control_.measureStart + Seconds(options.durationSeconds);
    }
    if (side_) {
        side_->control.loopStart = control_.loopStart;
        side_->control.measureStart = control_.measureStart;
        side_->control.deadline = control_.deadline;
    }
    for (auto& worker : workers_) worker->OpenStartGate();
    for (auto& worker : sideWorkers_) worker->OpenStartGate();
}

// Waits through the warm-up and the measured window, reading the server's CPU time at both
// ends of the window; the ready file tells another program (a system-call count) that the
// window is open.
void LoadRunner::Measure(RunResult& result) {
    const std::vector<int>& cpuPids = control_.options.cpuPids;
    WaitUntil([] { return false; }, control_.measureStart);
    const std::optional<double> cpuBefore = CpuSeconds(cpuPids);
    WriteReadyFile(control_.options.readyFile);
    // The window closes early once the request budget is spent or no coroutine is left, for
    // instance when every connection has failed.
    WaitUntil([&] { return control_.budgetSpent.load() || control_.running.load() == 0; },
              control_.deadline);
    const std::optional<double> cpuAfter = CpuSeconds(cpuPids);
    // Without both readings the figure stays unset, and the report shows null instead of a wrong
    // difference.
    if (cpuBefore && cpuAfter) result.serverCpuSeconds = *cpuAfter - *cpuBefore;
    result.rssAfterKb = ServerRss(control_.options);
}

void LoadRunner::Stop(std::vector<std::unique_ptr<LoadWorker>>& workers, const RunControl& control,
                      WorkerStats& totals) {
    for (auto& worker : workers) {
        // The running count is shared by all workers of one control, so a single hanging
        // connection makes this cut off each worker reached while the count is above zero. Join()
        // must come before Stats(), since the worker's thread writes the figures until it ends.
        if (control.running.load() != 0) worker->ForceStop();
        worker->Join();
        totals.Merge(worker->Stats());
    }
}

// Tells every connection to finish, gives them a grace period and merges their figures.
void LoadRunner::StopAll(RunResult& result) {
    std::vector<RunControl*> controls = {&control_};
    if (side_) controls.push_back(&side_->control);
    // Both controls are flagged before any gate opens, so the main connections and the saving
    // client wind down together and share one grace period.
    for (RunControl* control : controls) control->stopping.store(true);
    for (auto& worker : workers_) worker->OpenStopGate();
    for (auto& worker : sideWorkers_) worker->OpenStopGate();
    const auto allEnded = [&] {
        return std::ranges::all_of(controls, [](RunControl* c) { return c->running.load() == 0; });
    };
    WaitUntil(allEnded, Clock::now() + kStopGrace);
    Stop(workers_, control_, result.totals);
    // The uploads figures are created only when there is a saving client; their absence is what
    // makes the report leave that part out.
    if (side_) Stop(sideWorkers_, side_->control, result.uploads.emplace());
}

RunResult LoadRunner::Run() {
    const LoadOptions& options = control_.options;
    RunResult result;
    result.connections = options.connections;
    // Taken before any worker connects, as the baseline for the growth in server memory.
    result.rssBeforeKb = ServerRss(options);

    workers_ = MakeWorkers(control_);
    if (side_) sideWorkers_ = MakeWorkers(side_->control);
    const Clock::time_point setupBegin = Clock::now();
    for (auto& worker : workers_) worker->Start();
    for (auto& worker : sideWorkers_) worker->Start();
    // When this times out, the run carries on with the connections that are in place, and the
    // report lists the others as unfinished.
    WaitUntil([&] { return SetUpDone(); }, setupBegin + Seconds(options.setupTimeoutSeconds));
    const Clock::time_point setupEnd = Clock::now();
    result.setupSeconds = SecondsBetween(setupBegin, setupEnd);

    OpenWindow(setupEnd);
    if (control_.workload.Loops()) {
        Measure(result);
    } else {
        // The connections are waiting at the stop gate here, so the memory reading after the
        // settle time includes what the server holds for them. The hold then leaves them open for
        // whoever waits on the ready file.
        Sleep(options.settleSeconds);
        result.rssAfterKb = ServerRss(options);
        WriteReadyFile(options.readyFile);
        Sleep(options.holdSeconds);
    }

    StopAll(result);
    // The rate is taken up to the last reply and not up to the deadline, so a run that used up its
    // budget after 3 s of a 10 s window is divided by 3. With no measured request there is no last
    // completion to use.
    if (result.totals.requests > 0) {
        result.measuredSeconds =
            SecondsBetween(control_.measureStart, result.totals.lastCompletion);
    }
    return result;
}

}  // namespace vntload
