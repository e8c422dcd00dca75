// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The client list as a text table: ID, IP, write, config, version, connected, blocked, whether
// it holds the latest phrase file, and the statistics the client reported (time and money saved).
#include <string>
#include <vector>

#include "client/admin/ClientRecord.h"

namespace vnt {

std::string FormatClientTable(const std::vector<ClientRecord>& clients);

}  // namespace vnt
