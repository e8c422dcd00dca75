// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/ManagerQueue.h"

namespace vnt {

// Gathers messages in one string, each ended by CR, until TakeAll swaps it out. Beyond the bound,
// Notify cuts just after a CR, so no message is left halved. It calls a copy of the wake handler
// after releasing the lock, so that the handler may itself call TakeAll.
void ManagerQueue::Notify(std::string_view text) {
    if (!running_) return;
    std::function<void()> wake;
    {
        std::lock_guard guard(lock_);
        text_.append(text);
        text_.push_back('\r');
        if (text_.size() > kMaxQueuedBytes) {
            // Drop the oldest whole messages; the newest are what a manager needs first.
            size_t cut = text_.find('\r', text_.size() - kMaxQueuedBytes);
            text_.erase(0, cut == std::string::npos ? text_.size() : cut + 1);
        }
        wake = wake_;
    }
    if (wake) wake();
}

std::string ManagerQueue::TakeAll() {
    std::lock_guard guard(lock_);
    std::string taken;
    taken.swap(text_);
    return taken;
}

bool ManagerQueue::Empty() const {
    std::lock_guard guard(lock_);
    return text_.empty();
}

void ManagerQueue::SetWakeHandler(std::function<void()> wake) {
    std::lock_guard guard(lock_);
    wake_ = std::move(wake);
}

}  // namespace vnt
