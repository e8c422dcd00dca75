// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The server's state as vntadmin prints it for "status": one aligned line per value, the
// password never shown (only whether one is set).
#include <string>

#include "client/admin/ServerState.h"

namespace vnt {

std::string FormatStatus(const ServerState& state);

}  // namespace vnt
