#include "bench/vntload/LoadRunner.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "bench/vntload/LoadWorker.h"
#include "bench/vntload/ServerMemory.h"
#include "bench/vntload/StopSignal.h"

namespace vntload {
namespace {

using Clock = RunControl::Clock;

// How long stopped workers get to close their connections before they are cut off.
constexpr std::chrono::seconds kStopGrace{5};
constexpr std::chrono::milliseconds kWatchStep{2};

Clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Returns once `done` holds, the deadline has passed or a stop signal came.
void WaitUntil(const std::function<bool()>& done, Clock::time_point deadline) {
    while (!done() && !StopSignal::Raised() && Clock::now() < deadline) {
        std::this_thread::sleep_for(kWatchStep);
    }
}

void Sleep(double seconds) {
    WaitUntil([] { return false; }, Clock::now() + Seconds(seconds));
}

// Tells another program (bench/run.sh) that the clients are in place; written whole, then moved.
void WriteReadyFile(const std::string& path) {
    if (path.empty()) return;
    const std::string partial = path + ".partial";
    std::ofstream(partial) << "ready\n";
    std::rename(partial.c_str(), path.c_str());
}

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::max(0.0, std::chrono::duration<double>(to - from).count());
}

std::vector<std::unique_ptr<LoadWorker>> MakeWorkers(RunControl& control) {
    const LoadOptions& options = control.options;
    const int count = std::min(options.threads, options.connections);
    std::vector<std::vector<int>> shares(count);
    for (int index = 0; index < options.connections; ++index)
        shares[index % count].push_back(index);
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

LoadRunner::LoadRunner(const LoadOptions& options, const Workload& workload,
                       asio::ip::tcp::endpoint target)
    : control_(options, workload, std::move(target)) {}

RunResult LoadRunner::Run() {
    const LoadOptions& options = control_.options;
    RunResult result;
    result.connections = options.connections;
    result.rssBeforeKb = ServerRss(options);

    auto workers = MakeWorkers(control_);
    const Clock::time_point setupBegin = Clock::now();
    for (auto& worker : workers) worker->Start();
    WaitUntil([&] { return control_.setUpDone.load() == options.connections; },
              setupBegin + Seconds(options.setupTimeoutSeconds));
    const Clock::time_point setupEnd = Clock::now();
    result.setupSeconds = SecondsBetween(setupBegin, setupEnd);

    if (control_.workload.Loops()) {
        control_.loopStart = setupEnd;
        control_.measureStart = setupEnd + Seconds(options.warmupSeconds);
        control_.deadline = control_.measureStart + Seconds(options.durationSeconds);
    }
    for (auto& worker : workers) worker->OpenStartGate();
    if (control_.workload.Loops()) {
        WaitUntil([&] { return control_.budgetSpent.load() || control_.running.load() == 0; },
                  control_.deadline);
        result.rssAfterKb = ServerRss(options);
    } else {
        Sleep(options.settleSeconds);
        result.rssAfterKb = ServerRss(options);
        WriteReadyFile(options.readyFile);
        Sleep(options.holdSeconds);
    }

    control_.stopping.store(true);
    for (auto& worker : workers) worker->OpenStopGate();
    WaitUntil([&] { return control_.running.load() == 0; }, Clock::now() + kStopGrace);
    for (auto& worker : workers) {
        if (control_.running.load() != 0) worker->ForceStop();
        worker->Join();
        result.totals.Merge(worker->Stats());
    }
    if (result.totals.requests > 0) {
        result.measuredSeconds =
            SecondsBetween(control_.measureStart, result.totals.lastCompletion);
    }
    return result;
}

}  // namespace vntload
