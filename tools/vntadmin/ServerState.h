#pragma once
// The server's state as its replies describe it, collected by keyword from the messages of a
// status query (the same batch a desktop manager sends when it connects), and its readable
// summary. The password itself is never kept: only whether one is set.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ClientRecord.h"

namespace vnt {

struct ServerState {
    std::map<std::string, std::string> values;  // by reply keyword, e.g. "getport"
    bool passwordSet = false;
    std::string running;                // "start" or "stop" (the last one received)
    std::string compatibility;          // "compatible" or "notcompatible"
    std::vector<ClientRecord> clients;  // by ID, the last record of each

    std::string Value(const std::string& keyword) const;
};

// The queries of a status report: those a manager sends when it connects, in that order, and
// the two values that batch leaves out (the ID rule and the backup switch).
std::vector<std::string> StatusQueries(std::string_view ownVersion);
ServerState CollectServerState(const std::vector<std::string>& messages);
std::string FormatStatus(const ServerState& state);
// The client records of messages; a later record of the same ID (any case) replaces the earlier.
std::vector<ClientRecord> CollectClients(const std::vector<std::string>& messages);

}  // namespace vnt
