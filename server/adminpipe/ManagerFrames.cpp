// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/adminpipe/ManagerFrames.h"

#include "common/AsciiText.h"
#include "common/PipeFrame.h"

namespace vnt {

// Each pass cuts off one message with its CR. A last piece without CR still becomes a frame, so
// "a\rb" gives two frames and empty text gives none.
std::vector<std::string> FramesForManager(std::string_view queued) {
    std::vector<std::string> frames;
    while (!queued.empty()) {
        size_t end = queued.find('\r');
        size_t length = end == std::string_view::npos ? queued.size() : end + 1;
        frames.push_back(EncodePipeFrame(TrimControls(queued.substr(0, length))));
        queued.remove_prefix(length);
    }
    return frames;
}

}  // namespace vnt
