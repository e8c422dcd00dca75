// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Watches that an upload's payload keeps moving: one that brought in fewer than `minimumBytes`
// within an `interval` is reported once as stalled, so that a client sending a trickle (or
// nothing) cannot hold the edit lock for ever. Lives on one transfer lane's thread: created,
// fed and finished there, its timer runs there. Owned by shared pointers, so a timer that fires
// after the upload ended finds it finished and does nothing.
#include <asio/any_io_executor.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace vnt {

struct UploadPaceLimit {
    std::chrono::milliseconds interval{60000};
    size_t minimumBytes = 1024;
};

class UploadPace : public std::enable_shared_from_this<UploadPace> {
  public:
    UploadPace(const asio::any_io_executor& lane, UploadPaceLimit limit,
               std::function<void()> onStall);
    // Starts the first interval.
    void Start();
    void Moved(size_t bytes) { moved_ += bytes; }
    // The upload ended: no report after this.
    void Finish();
    bool Stalled() const { return stalled_; }

  private:
    void Arm();

    asio::steady_timer timer_;
    UploadPaceLimit limit_;
    std::function<void()> onStall_;
    size_t moved_ = 0;
    bool stalled_ = false;
    bool finished_ = false;
};

}  // namespace vnt
