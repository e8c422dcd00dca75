// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/adminpipe/AdminPipeConnection.h"

#include <sys/socket.h>

#include <asio/buffer.hpp>
#include <exception>

#include "common/PipeFrame.h"
#include "server/adminpipe/ManagerFrames.h"
#include "server/service/VantorService.h"

namespace vnt {

void AdminPipeConnection::Start() {
    Pump();
    ReadOn();
}

void AdminPipeConnection::ReadOn() {
    if (socket_.is_open() && !receiving_ && !state_->receiver.Held()) Receive();
}

void AdminPipeConnection::Receive() {
    receiving_ = true;
    socket_.async_receive(
        asio::buffer(buffer_), receivedFlags_,
        [self = shared_from_this()](const asio::error_code& error, size_t length) {
            self->OnReceived(error, length);
        });
}

void AdminPipeConnection::OnReceived(const asio::error_code& error, size_t length) {
    receiving_ = false;
    if (!socket_.is_open()) return;
    bool truncated = (receivedFlags_ & MSG_TRUNC) != 0 || length > kMaxMessageBytes;
    if (error || length == 0 || truncated) {
        Close();
        return;
    }
    try {
        state_->receiver.PipeCommand(FromPipeUtf16(std::string_view(buffer_.data(), length)));
    } catch (...) {
        // A damaged frame or an argument the command refuses: the manager reconnects.
        Close();
        return;
    }
    ReadOn();
}

void AdminPipeConnection::Pump() {
    if (writing_ || !socket_.is_open()) return;
    std::deque<std::string>& unsent = state_->unsentFrames;
    if (unsent.empty()) {
        for (std::string& frame : FramesForManager(state_->service.PipeOut().TakeAll()))
            unsent.push_back(std::move(frame));
        if (unsent.empty()) return;
    }
    writing_ = true;
    socket_.async_send(asio::buffer(unsent.front()), 0,
                       [self = shared_from_this()](const asio::error_code& error, size_t) {
                           self->OnSent(error);
                       });
}

void AdminPipeConnection::OnSent(const asio::error_code& error) {
    writing_ = false;
    // After the connection ended the frame stays first in line for the next manager: a
    // duplicate is better than a lost reply.
    if (!socket_.is_open()) return;
    std::deque<std::string>& unsent = state_->unsentFrames;
    if (error && error != asio::error::message_size) {
        Close();
        return;
    }
    // A frame too large for the socket can never be written; it is dropped, not retried.
    unsent.pop_front();
    Pump();
}

void AdminPipeConnection::Close() {
    asio::error_code ignored;
    socket_.shutdown(asio::socket_base::shutdown_both, ignored);
    socket_.close(ignored);
}

}  // namespace vnt
