#pragma once
// What the admin socket's listener and its manager connection share on the main loop: the
// service, the receive path, and the frames taken from the manager queue but not yet written
// (kept for the next manager when a connection ends). Only the main loop touches it.
#include <deque>
#include <memory>
#include <string>

#include "server/adminpipe/PipeCommandReceiver.h"

namespace vnt {

class VantorService;
class AdminPipeConnection;

struct AdminPipeState {
    explicit AdminPipeState(VantorService& service);

    VantorService& service;
    PipeCommandReceiver receiver;
    std::deque<std::string> unsentFrames;
    std::weak_ptr<AdminPipeConnection> manager;
};

}  // namespace vnt
