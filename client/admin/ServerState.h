// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The server's state as its replies describe it, collected by keyword from the messages of a
// status query (the batch a manager sends when it connects, and a little more). The password
// itself is never kept: only whether one is set.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "client/admin/ClientRecord.h"

namespace vnt {

struct ServerState {
    std::map<std::string, std::string> values;  // by reply keyword, e.g. "getport"
    bool passwordSet = false;
    std::string running;                // "start" or "stop" (the last one received)
    std::string compatibility;          // "compatible" or "notcompatible"
    std::vector<ClientRecord> clients;  // by ID, the last record of each

    std::string Value(const std::string& keyword) const;
};

// The queries a manager sends at the start of every connection, in this order; the first tells
// the server the manager's own version.
std::vector<std::string> InitialQueries(std::string_view ownVersion);
// The queries of a status report: the initial ones and the values they leave out (the ID rule,
// the backup switch and since when the edit lock is held, which an older server does not
// answer).
std::vector<std::string> StatusQueries(std::string_view ownVersion);
ServerState CollectServerState(const std::vector<std::string>& messages);
// The client records of messages; a later record of the same ID (any case) replaces the earlier.
std::vector<ClientRecord> CollectClients(const std::vector<std::string>& messages);

}  // namespace vnt
