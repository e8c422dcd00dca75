// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The receive path of the admin channel (PipeCommand): text that arrives while the service is
// not running is discarded; otherwise frames are reassembled across messages, decoded, and each
// message is handed to the command handler before the next frame is decoded. A frame that does
// not decode, or a handler that throws, makes PipeCommand throw: the transport then ends the
// connection, and the frames after it in the same text are not handled. A handler that goes on
// off the main loop holds the frames after it until Resume, so that the manager's commands are
// still carried out strictly in order.
// Runs on the service's main loop; one receiver per admin server, reset for each manager.
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "common/PipeFrame.h"

namespace vnt {

class PipeCommandReceiver {
  public:
    using RunningGate = std::function<bool()>;
    // True when the message was handled; false when its handling goes on off the main loop,
    // which calls Resume once it is done.
    using MessageHandler = std::function<bool(const std::string& message)>;

    PipeCommandReceiver(RunningGate serviceRunning, MessageHandler handle)
        : serviceRunning_(std::move(serviceRunning)), handle_(std::move(handle)) {}

    void PipeCommand(std::string_view text);
    // The message handled off the main loop is done: the frames held meanwhile follow.
    void Resume();
    // A message is being handled off the main loop; the transport reads no more meanwhile.
    bool Held() const { return held_; }
    // A new manager starts with nothing carried over.
    void Reset() {
        carry_.Reset();
        waiting_.clear();
    }

  private:
    void HandleWaiting();

    RunningGate serviceRunning_;
    MessageHandler handle_;
    PipeCarry carry_;
    std::deque<std::string> waiting_;  // frames, not yet decoded
    bool held_ = false;
};

}  // namespace vnt
