#pragma once
// The client list as a text table: ID, IP, write, config, version, connected, blocked and the
// statistics the client reported (time and money saved).
#include <string>
#include <vector>

#include "tools/adminlib/ClientRecord.h"

namespace vnt {

std::string FormatClientTable(const std::vector<ClientRecord>& clients);

}  // namespace vnt
