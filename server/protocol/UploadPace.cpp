// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/UploadPace.h"

namespace vnt {

// Counts bytes one interval at a time: Arm zeroes the count, and when its timer expires the
// handler either arms the next interval or reports the stall and stops.
UploadPace::UploadPace(const asio::any_io_executor& lane, UploadPaceLimit limit,
                       std::function<void()> onStall)
    : timer_(lane), limit_(limit), onStall_(std::move(onStall)) {}

void UploadPace::Start() {
    Arm();
}

void UploadPace::Finish() {
    finished_ = true;
    timer_.cancel();
}

void UploadPace::Arm() {
    moved_ = 0;
    timer_.expires_after(limit_.interval);
    timer_.async_wait([self = shared_from_this()](const std::error_code& error) {
        // Cancelling cannot recall a handler already queued with success, hence the finished_
        // test.
        if (error || self->finished_) return;
        if (self->moved_ >= self->limit_.minimumBytes) {
            self->Arm();
            return;
        }
        self->stalled_ = true;
        self->onStall_();
    });
}

}  // namespace vnt
