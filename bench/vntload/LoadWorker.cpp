// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/LoadWorker.h"

#include <algorithm>

namespace vntload {
namespace {

using Clock = RunControl::Clock;

// Negative durations become 0 before the conversion to unsigned, where they would otherwise turn
// into enormous latencies.
std::uint64_t Nanoseconds(Clock::duration duration) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count()));
}

// The redirected error keeps the cancellation from being thrown into the waiting coroutine, so an
// opened gate looks like a normal return.
asio::awaitable<void> PassGate(asio::steady_timer& gate) {
    asio::error_code ignored;  // opening the gate cancels the wait
    co_await gate.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
}

}  // namespace

// The gates expire at the end of time, so they open only when told to, and the work guard keeps
// the io_context running meanwhile. The launcher count reads the member indices_, already filled
// because it is declared earlier, and is held between 1 and the size of the share: 64 launchers
// for 3 connections become 3.
LoadWorker::LoadWorker(RunControl& control, std::vector<int> indices, int launchers)
    : control_(control),
      work_(asio::make_work_guard(io_)),
      startGate_(io_, Clock::time_point::max()),
      stopGate_(io_, Clock::time_point::max()),
      indices_(std::move(indices)),
      launchers_(
          std::clamp<int>(launchers, 1, std::max<int>(1, static_cast<int>(indices_.size())))) {}

// Destroying a std::thread that is still joinable terminates the program, so a worker that was
// started but not joined is stopped here first.
LoadWorker::~LoadWorker() {
    if (thread_.joinable()) {
        ForceStop();
        thread_.join();
    }
}

void LoadWorker::Start() {
    for (int i = 0; i < launchers_; ++i) {
        // Counted before the thread starts, so the runner cannot read zero and take the load for
        // finished before the launchers have run.
        control_.running.fetch_add(1);
        asio::co_spawn(io_, Launch(), asio::detached);
    }
    thread_ = std::thread([this] { io_.run(); });
}

// An expired timer lets every later wait pass at once; resetting the expiry also wakes the
// coroutines already waiting.
void LoadWorker::OpenStartGate() {
    asio::post(io_, [this] { startGate_.expires_at(Clock::now()); });
}

void LoadWorker::OpenStopGate() {
    // Posted because a timer must not be touched from two threads at once. Dropping the work guard
    // lets run() return as soon as the remaining coroutines have ended.
    asio::post(io_, [this] {
        stopGate_.expires_at(Clock::now());
        work_.reset();
    });
}

// Coroutines that are suspended at this point do not resume, so their share of the running count
// is not taken back.
void LoadWorker::ForceStop() {
    io_.stop();
}

void LoadWorker::Join() {
    if (thread_.joinable()) thread_.join();
}

void LoadWorker::CountSetUpFailure(const std::exception& failure) {
    const auto* system = dynamic_cast<const std::system_error*>(&failure);
    if (system && system->code() == asio::error::connection_refused) {
        ++stats_.refused;
    } else {
        ++stats_.failedSetup;
    }
    stats_.NoteError(std::string("set-up: ") + failure.what());
}

// The launchers of a worker draw from the same next_ without a lock: they all run on its one
// thread, and nothing suspends between the test and the increment. A failed set-up is counted and
// the launcher moves on to the next index.
asio::awaitable<void> LoadWorker::Launch() {
    while (next_ < indices_.size() && !control_.stopping.load()) {
        const int index = indices_[next_++];
        auto connection = std::make_shared<BufferedConnection>(io_.get_executor());
        const Clock::time_point began = Clock::now();
        try {
            co_await connection->Connect(control_.target, control_.SourceOf(index));
            co_await control_.workload.SetUp(*connection, index);
            stats_.setupLatency.Record(Nanoseconds(Clock::now() - began));
            ++stats_.established;
            // The new connection is counted before this launcher can give up its own count, so the
            // total does not touch zero during the handover.
            control_.running.fetch_add(1);
            asio::co_spawn(io_, Hold(std::move(connection), index), asio::detached);
        } catch (const std::exception& failure) {
            CountSetUpFailure(failure);
        }
        // Reached after success and failure alike, because SetUpDone() waits for as many attempts
        // as there are connections.
        control_.setUpDone.fetch_add(1);
    }
    control_.running.fetch_sub(1);
}

// Holds the shared pointer in the coroutine's own frame, so the connection lives until this
// returns. An exception ends only this connection, which is why failedLoop counts connections and
// not requests.
asio::awaitable<void> LoadWorker::Hold(std::shared_ptr<BufferedConnection> connection, int index) {
    co_await PassGate(startGate_);
    if (control_.workload.Loops()) {
        try {
            co_await Loop(*connection, index);
        } catch (const std::exception& failure) {
            ++stats_.failedLoop;
            stats_.NoteError(std::string("request: ") + failure.what());
        }
    } else {
        co_await PassGate(stopGate_);
    }
    control_.running.fetch_sub(1);
}

// Sends requests back to back, or on a fixed schedule when an interval is set. With a schedule,
// latency counts from the planned send time, so a server that falls behind is not flattered by
// requests that were sent late.
asio::awaitable<void> LoadWorker::Loop(BufferedConnection& connection, int index) {
    // With an interval of 100 ms and 4 connections, the first sends are planned 0, 25, 50 and 75
    // ms after the loop start, for indices 0 to 3.
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(control_.options.intervalMs));
    const bool paced = interval.count() > 0;
    asio::steady_timer pacer(io_);
    // Spread the connections' schedules over one interval.
    Clock::time_point planned =
        control_.loopStart + interval * index / std::max(1, control_.options.connections);
    auto over = [this] {
        return control_.stopping.load(std::memory_order_relaxed) ||
               Clock::now() >= control_.deadline;
    };
    for (std::uint64_t step = 0; !over(); ++step) {
        Clock::time_point sent = Clock::now();
        if (paced) {
            // Capped at the deadline so that a long interval does not keep the connection asleep
            // after the window; the check that follows then ends the loop.
            pacer.expires_at(std::min(planned, control_.deadline));
            co_await pacer.async_wait(asio::use_awaitable);
            if (over()) break;
            sent = planned;
            // The plan advances from the planned time, not from now. With an interval of 10 ms and
            // a reply that took 35 ms, the sends planned for 10, 20 and 30 ms follow without a
            // pause, and their latencies include the delay.
            planned += interval;
        }
        // The send time decides, so a request sent during warm-up is left out even if its reply
        // arrives inside the window, and it takes nothing from the request budget.
        const bool measured = sent >= control_.measureStart;
        if (measured && !control_.TakeRequest()) break;
        const std::uint64_t bytes = co_await control_.workload.Step(connection, step);
        if (!measured) continue;
        const Clock::time_point done = Clock::now();
        stats_.latency.Record(Nanoseconds(done - sent));
        stats_.bytes += bytes;
        ++stats_.requests;
        stats_.lastCompletion = std::max(stats_.lastCompletion, done);
    }
}

}  // namespace vntload
