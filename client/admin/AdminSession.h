// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Request and answer over the admin channel. The server answers some commands with no reply,
// some with several messages, and mixes unsolicited notices in; it handles a manager's commands
// strictly in order. So an exchange sends its commands followed by an end marker, "clcount" in a
// mixed-case spelling (the server echoes that command's text as received), and collects every
// message up to the marker's reply. Used on one thread; failures throw AdminError.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "client/admin/AdminClient.h"

namespace vnt {

class AdminSession {
  public:
    // timeout: how long an exchange may wait without receiving anything.
    AdminSession(AdminClient& client, std::chrono::milliseconds timeout)
        : client_(client), timeout_(timeout) {}

    // The messages received after sending commands and before the end marker's reply, in
    // arrival order, after any notices that followed the previous exchange's marker.
    std::vector<std::string> Exchange(const std::vector<std::string>& commands);
    // The notices that arrive within `wait` without a command (or that followed the last
    // exchange's marker); none when nothing arrived.
    std::vector<std::string> Wait(std::chrono::milliseconds wait);

    // Sees the messages of every exchange and every wait, as they are returned: a watcher of
    // the server's state learns from the commands' answers and notices alike.
    using Observer = std::function<void(const std::vector<std::string>& messages)>;
    void SetObserver(Observer observer) { observer_ = std::move(observer); }

    // The marker for the exchange of commands: one spelling that none of them uses.
    static std::string EndMarker(const std::vector<std::string>& commands);

  private:
    AdminClient& client_;
    std::chrono::milliseconds timeout_;
    std::vector<std::string> backlog_;
    Observer observer_;
};

}  // namespace vnt
