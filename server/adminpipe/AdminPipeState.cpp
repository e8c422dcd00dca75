// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/adminpipe/AdminPipeState.h"

#include <asio/post.hpp>
#include <exception>

#include "server/adminpipe/AdminCommand.h"
#include "server/adminpipe/AdminPipeConnection.h"
#include "server/service/VantorService.h"

namespace vnt {

AdminPipeState::AdminPipeState(VantorService& owner)
    : service(owner),
      receiver([&owner] { return owner.ServiceRunning(); },
               [this](const std::string& message) { return Handle(message); }) {}

bool AdminPipeState::Handle(const std::string& message) {
    const AdminCommand* command = FindAdminCommand(AdminCommands(), message);
    if (!command) return true;
    if (!command->offMainLoop) {
        RunAdminCommand(service, *command, message);
        return true;
    }
    RunOffMainLoop(*command, message);
    return false;
}

void AdminPipeState::RunOffMainLoop(const AdminCommand& command, std::string message) {
    // The sender's connection reads nothing meanwhile, so nothing else keeps it open.
    worker.Run([this, &command, message = std::move(message), self = weak_from_this(),
                sender = manager.lock()] {
        bool failed = false;
        try {
            RunAdminCommand(service, command, message);
        } catch (const std::exception&) {
            failed = true;
        }
        asio::post(service.MainLoop(), [self, sender, failed] {
            if (const auto state = self.lock()) state->Resume(sender, failed);
        });
    });
}

void AdminPipeState::Resume(const std::shared_ptr<AdminPipeConnection>& sender, bool failed) {
    // As on the main loop, a failed command ends the connection that sent it, and the messages
    // after it are not handled.
    if (failed && sender) {
        sender->Close();
        if (manager.lock() == sender) receiver.Reset();
    }
    const auto connection = manager.lock();
    try {
        receiver.Resume();
    } catch (...) {
        if (connection) connection->Close();
        return;
    }
    if (connection) connection->ReadOn();
}

}  // namespace vnt
