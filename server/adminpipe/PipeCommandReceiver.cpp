#include "server/adminpipe/PipeCommandReceiver.h"

namespace vnt {

void PipeCommandReceiver::PipeCommand(std::string_view text) {
    if (!serviceRunning_()) return;
    for (const std::string& piece : carry_.Feed(text)) handle_(DecodePipeFrame(piece));
}

}  // namespace vnt
