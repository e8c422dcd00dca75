// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outgoing side of the admin channel: text taken from the manager queue (messages each
// ended by CR) becomes one frame per message, each trimmed of characters with codes 0 to 32,
// ready to be written as one socket message.
#include <string>
#include <string_view>
#include <vector>

namespace vnt {

std::vector<std::string> FramesForManager(std::string_view queued);

}  // namespace vnt
