// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/adminpipe/PipeCommandReceiver.h"

namespace vnt {

void PipeCommandReceiver::PipeCommand(std::string_view text) {
    if (!serviceRunning_()) return;
    // Frames are queued even while held_ is set; HandleWaiting then does nothing and they wait for
    // Resume.
    for (std::string& piece : carry_.Feed(text)) waiting_.push_back(std::move(piece));
    HandleWaiting();
}

void PipeCommandReceiver::Resume() {
    held_ = false;
    HandleWaiting();
}

void PipeCommandReceiver::HandleWaiting() {
    try {
        while (!held_ && !waiting_.empty()) {
            const std::string piece = std::move(waiting_.front());
            waiting_.pop_front();
            // A false from the handler sets held_ and ends the loop, leaving the later frames
            // queued and undecoded.
            held_ = !handle_(DecodePipeFrame(piece));
        }
    } catch (...) {
        waiting_.clear();
        throw;
    }
}

}  // namespace vnt
