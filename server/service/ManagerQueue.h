// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PipeOutText: the single outgoing queue of messages for the administrator's manager. Any
// thread queues with Notify; the admin channel's writer takes everything with TakeAll. Messages
// queued while no manager is connected wait for the next one. Thread-safe.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace vnt {

class ManagerQueue {
  public:
    // Bound on queued text so a server left without a manager cannot grow without limit; when
    // it is exceeded the oldest whole messages are dropped.
    static constexpr size_t kMaxQueuedBytes = 4 * 1024 * 1024;

    explicit ManagerQueue(const std::atomic<bool>& serviceRunning) : running_(serviceRunning) {}

    // Appends text + CR while the service runs; otherwise drops it. Wakes the writer.
    void Notify(std::string_view text);
    // GetDataToSend: the queued text (messages each followed by CR), leaving the queue empty.
    std::string TakeAll();
    bool Empty() const;
    // Called (outside the queue's lock) after every append.
    void SetWakeHandler(std::function<void()> wake);

  private:
    const std::atomic<bool>& running_;
    mutable std::mutex lock_;  // PipeOutLock
    std::string text_;
    std::function<void()> wake_;
};

}  // namespace vnt
