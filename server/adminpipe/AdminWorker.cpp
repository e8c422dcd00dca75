// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/adminpipe/AdminWorker.h"

namespace vnt {

AdminWorker::~AdminWorker() {
    {
        std::lock_guard guard(lock_);
        // Set under the lock, so Work cannot miss it between testing its condition and going to
        // sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void AdminWorker::Run(std::function<void()> job) {
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
        // Started under the lock, so two first callers cannot both start a thread.
        if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
    }
    wake_.notify_one();
}

void AdminWorker::Work() {
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
        // Stopping alone does not end the loop; jobs still queued run first.
        if (jobs_.empty()) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        guard.unlock();
        job();
        guard.lock();
    }
}

}  // namespace vnt
