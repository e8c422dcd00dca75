// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The admin socket's thread for the commands that wait for the disk (a restore copies a whole
// file), so that the main loop answers discovery, the watchdog and the signals meanwhile. Jobs
// run one at a time in the order given; the destructor waits for those already given.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vnt {

class AdminWorker {
  public:
    AdminWorker() = default;
    ~AdminWorker();
    AdminWorker(const AdminWorker&) = delete;
    AdminWorker& operator=(const AdminWorker&) = delete;

    // Safe from any thread. The job must not throw.
    void Run(std::function<void()> job);

  private:
    void Work();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;  // started with the first job
};

}  // namespace vnt
