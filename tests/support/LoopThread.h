// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs an io_context on a thread of its own for a test and runs work on it synchronously.
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <functional>
#include <future>
#include <thread>

namespace vnt::test {

class LoopThread {
  public:
    explicit LoopThread(asio::io_context& loop)
        : loop_(loop), guard_(asio::make_work_guard(loop)), thread_([this] { loop_.run(); }) {}
    ~LoopThread() { Stop(); }

    // Runs work on the loop and waits until it has run.
    void Run(const std::function<void()>& work) {
        std::promise<void> done;
        asio::post(loop_, [&] {
            work();
            done.set_value();
        });
        done.get_future().wait();
    }
    // True when the loop ran a posted task within the time-out.
    bool Responsive(std::chrono::milliseconds timeout) {
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        asio::post(loop_, [done] { done->set_value(); });
        return future.wait_for(timeout) == std::future_status::ready;
    }
    void Stop() {
        if (!thread_.joinable()) return;
        guard_.reset();
        loop_.stop();
        thread_.join();
    }

  private:
    asio::io_context& loop_;
    asio::executor_work_guard<asio::io_context::executor_type> guard_;
    std::thread thread_;
};

}  // namespace vnt::test
