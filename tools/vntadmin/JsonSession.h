// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `vntadmin session`: one admin connection for a program that speaks JSON lines, such as the
// web console's page. Reads requests from the input descriptor (SessionRequests), writes
// answers and events to out, one JSON object per line, flushed: first the snapshot, then
// events as the server's notices and the periodic queries of the log, the backups and the
// settings show changes. Ends with 0 at the end of the input; a lost connection ends it with
// a connection_lost event and its exit code. One thread.
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "client/admin/AdminClient.h"

namespace vnt {

struct SessionOptions {
    std::chrono::milliseconds poll = std::chrono::seconds(1);
    std::chrono::milliseconds timeout = std::chrono::seconds(10);
    std::string ownVersion;
    int input = 0;  // the descriptor requests are read from
};

// "--poll MS"; throws AdminError(Usage) for anything else.
std::chrono::milliseconds ParseSessionArguments(const std::vector<std::string>& arguments);

// client: connected.
int RunJsonSession(AdminClient& client, const SessionOptions& options, std::ostream& out);

}  // namespace vnt
