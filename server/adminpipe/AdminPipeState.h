// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the admin socket's listener and its manager connection share on the main loop: the
// service, the receive path, the worker for the commands that run off the main loop, and the
// frames taken from the manager queue but not yet written (kept for the next manager when a
// connection ends). Only the main loop touches it, but for the worker's jobs, which reach back
// through the main loop.
#include <deque>
#include <memory>
#include <string>

#include "server/adminpipe/AdminWorker.h"
#include "server/adminpipe/PipeCommandReceiver.h"

namespace vnt {

class VantorService;
class AdminPipeConnection;
struct AdminCommand;

struct AdminPipeState : std::enable_shared_from_this<AdminPipeState> {
    explicit AdminPipeState(VantorService& service);

    // Runs the message's command; false when it went to the worker (the receiver then holds
    // the next messages until it is done).
    bool Handle(const std::string& message);

    VantorService& service;
    PipeCommandReceiver receiver;
    std::deque<std::string> unsentFrames;
    std::weak_ptr<AdminPipeConnection> manager;
    // Last, so that it is destroyed first: it waits for a running job, which uses the rest.
    AdminWorker worker;

  private:
    void RunOffMainLoop(const AdminCommand& command, std::string message);
    // On the main loop once a command sent by `sender` was carried out by the worker.
    void Resume(const std::shared_ptr<AdminPipeConnection>& sender, bool failed);
};

}  // namespace vnt
