// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/admin/AdminClient.h"

namespace vnt {

// Drives the channel and passes what it reads through one codec, which takes the first bytes after
// a Reset as the handshake, so Connect must come before Receive.
void AdminClient::Connect(std::chrono::milliseconds timeout) {
    codec_.Reset();
    codec_.Feed(channel_->Connect(timeout));
}

void AdminClient::Send(std::string_view message) {
    channel_->Write(AdminCodec::Wire(message));
}

std::optional<std::vector<std::string>> AdminClient::Receive(std::chrono::milliseconds timeout) {
    std::optional<std::string> bytes = channel_->Read(timeout);
    if (!bytes) return std::nullopt;
    return codec_.Feed(*bytes).messages;
}

}  // namespace vnt
