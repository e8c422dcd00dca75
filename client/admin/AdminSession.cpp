// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/admin/AdminSession.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "adminsocket/AdminError.h"

namespace vnt {

// Exchange sends a batch of commands plus a marker and gathers messages until the marker's reply,
// while Wait collects what comes without a command. Both first empty the backlog, which holds
// messages read together with a marker's reply but after it, so arrival order survives from call
// to call. EndMarker avoids spellings found in the batch, because the reply to an equal command
// would end the exchange early.
std::string AdminSession::EndMarker(const std::vector<std::string>& commands) {
    for (std::string marker : {"ClCount", "cLcOuNt"}) {
        if (std::find(commands.begin(), commands.end(), marker) == commands.end()) return marker;
    }
    return "CLcount";  // both spellings were among the commands; they cannot also hold this one
}

std::vector<std::string> AdminSession::Exchange(const std::vector<std::string>& commands) {
    std::string marker = EndMarker(commands);
    for (const std::string& command : commands) client_.Send(command);
    client_.Send(marker);

    std::string markerReply = marker + ":";
    std::vector<std::string> received = std::exchange(backlog_, {});
    for (;;) {
        // The time-out starts anew with each read; a read that completes no frame gives an empty
        // list and the loop goes on.
        std::optional<std::vector<std::string>> messages = client_.Receive(timeout_);
        if (!messages)
            throw AdminError(AdminFailure::TimedOut,
                             "the server did not answer in time (is its service running, and "
                             "does it use the same pipe key?)");
        auto end = std::find_if(messages->begin(), messages->end(),
                                [&](const std::string& m) { return m.starts_with(markerReply); });
        received.insert(received.end(), std::make_move_iterator(messages->begin()),
                        std::make_move_iterator(end));
        if (end != messages->end()) {
            // If one read brings A, the marker's reply and B, then A is returned, the reply is
            // dropped and B is kept for the next call.
            backlog_.assign(std::make_move_iterator(end + 1),
                            std::make_move_iterator(messages->end()));
            if (observer_) observer_(received);
            return received;
        }
    }
}

std::vector<std::string> AdminSession::Wait(std::chrono::milliseconds wait) {
    std::vector<std::string> received = std::exchange(backlog_, {});
    // A filled backlog is returned at once, without reading the channel.
    if (received.empty()) {
        if (std::optional<std::vector<std::string>> messages = client_.Receive(wait))
            received = std::move(*messages);
    }
    if (observer_ && !received.empty()) observer_(received);
    return received;
}

}  // namespace vnt
