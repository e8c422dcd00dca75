#pragma once
// The receive path of the admin channel (PipeCommand): text that arrives while the service is
// not running is discarded; otherwise frames are reassembled across messages, decoded, and each
// message is handed to the command handler before the next frame is decoded. A frame that does
// not decode, or a handler that throws, makes PipeCommand throw: the transport then ends the
// connection, and the frames after it in the same text are not handled.
// Runs on the service's main loop; one receiver per admin server, reset for each manager.
#include <functional>
#include <string>
#include <string_view>

#include "common/PipeFrame.h"

namespace vnt {

class PipeCommandReceiver {
  public:
    using RunningGate = std::function<bool()>;
    using MessageHandler = std::function<void(const std::string& message)>;

    PipeCommandReceiver(RunningGate serviceRunning, MessageHandler handle)
        : serviceRunning_(std::move(serviceRunning)), handle_(std::move(handle)) {}

    void PipeCommand(std::string_view text);
    // A new manager starts with nothing carried over.
    void Reset() { carry_.Reset(); }

  private:
    RunningGate serviceRunning_;
    MessageHandler handle_;
    PipeCarry carry_;
};

}  // namespace vnt
