// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/adminpipe/AdminPipeServer.h"

#include <unistd.h>

#include <asio/post.hpp>
#include <system_error>

#include "server/adminpipe/AdminPipeListener.h"
#include "server/service/VantorService.h"

namespace vnt {

AdminPipeServer::AdminPipeServer(VantorService& service, std::filesystem::path socketPath,
                                 std::string adminGroup,
                                 std::shared_ptr<const UserDirectory> directory)
    : service_(service),
      socketPath_(std::move(socketPath)),
      adminGroup_(std::move(adminGroup)),
      directory_(std::move(directory)) {}

AdminPipeServer::~AdminPipeServer() {
    Stop();
}

bool AdminPipeServer::Start() {
    if (listener_) return true;
    // Kept in a local until Listen succeeds, so a set listener_ means a listening socket and a
    // failed Start can be tried again.
    auto listener = std::make_shared<AdminPipeListener>(
        service_, AdminPeerCheck(::geteuid(), adminGroup_, directory_));
    try {
        listener->Listen(socketPath_, directory_->GroupId(adminGroup_));
    } catch (const std::exception& error) {
        listener->Close();
        service_.WriteLog(std::string("Admin pipe unavailable: ") + error.what(), LogKind::Error);
        return false;
    }
    listener_ = std::move(listener);
    // The wake comes from any thread; the writer runs on the main loop.
    std::weak_ptr<AdminPipeListener> weak = listener_;
    asio::io_context& loop = service_.MainLoop();
    // The handler only posts. It holds the listener weakly, so a wake that is still queued when
    // the listener is gone does nothing.
    service_.PipeOut().SetWakeHandler([weak, &loop] {
        asio::post(loop, [weak] {
            if (auto listener = weak.lock()) listener->PumpManager();
        });
    });
    return true;
}

void AdminPipeServer::Stop() {
    // Makes a second Stop harmless: the destructor after an explicit Stop does not remove a socket
    // file that someone else has created at the path since.
    if (!listener_) return;
    // Replaced first, so that later wakes post nothing for a listener being closed.
    service_.PipeOut().SetWakeHandler([] {});
    listener_->Close();
    listener_.reset();
    std::error_code ignored;
    // Closing a Unix-domain socket leaves its file behind.
    std::filesystem::remove(socketPath_, ignored);
}

}  // namespace vnt
