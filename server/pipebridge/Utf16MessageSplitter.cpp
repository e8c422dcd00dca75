// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/pipebridge/Utf16MessageSplitter.h"

namespace vnt {

std::vector<std::string> Utf16MessageSplitter::Feed(std::string_view bytes) {
    std::vector<std::string> messages;
    for (char byte : bytes) {
        pending_ += byte;
        size_t size = pending_.size();
        // For 41 00 00 00, the zero pair at size 3 is misaligned; the cut comes at size 4.
        bool terminated = size % 2 == 0 && pending_[size - 2] == '\0' && pending_[size - 1] == '\0';
        if (terminated || size > limit_) {
            messages.push_back(std::move(pending_));
            // A moved-from string has unspecified content; clearing it restarts the alignment at
            // zero.
            pending_.clear();
        }
    }
    return messages;
}

}  // namespace vnt
