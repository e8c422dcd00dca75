// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/admin/ReplyDispatcher.h"

#include <algorithm>

#include "common/AsciiText.h"

namespace vnt {

// Splits messages into keyword and payload and runs the handler registered for the keyword. On
// keeps keywords unique ignoring case, so Dispatch can stop at its first match. Both parts are
// views into the message: "a:b:c" gives "a" and "b:c" without copying.
ServerReply SplitReply(std::string_view message) {
    size_t colon = message.find(':');
    if (colon == std::string_view::npos) return {message, {}};
    return {message.substr(0, colon), message.substr(colon + 1)};
}

void ReplyDispatcher::On(std::string keyword, Handler handler) {
    auto same = [&](const Entry& entry) { return EqualsIgnoreAsciiCase(entry.keyword, keyword); };
    auto existing = std::find_if(entries_.begin(), entries_.end(), same);
    if (existing != entries_.end())
        existing->handler = std::move(handler);
    else
        entries_.push_back({std::move(keyword), std::move(handler)});
}

bool ReplyDispatcher::Dispatch(std::string_view message) const {
    ServerReply reply = SplitReply(message);
    for (const Entry& entry : entries_) {
        if (EqualsIgnoreAsciiCase(entry.keyword, reply.keyword)) {
            // The payload is valid only as long as the message, so a handler that keeps it must
            // copy the text.
            entry.handler(reply.payload);
            return true;
        }
    }
    return false;
}

}  // namespace vnt
