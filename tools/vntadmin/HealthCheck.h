// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `vntadmin check`: the server's health for a monitoring system, in the monitoring-plugins
// convention: one line "VANTOR STATE - what | performance data" and the state as exit code,
// 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN. CRITICAL: no server at the socket, the TCP server
// not running or not bound to its port, the phrase file read-only or unreadable (while the
// server transfers it), the edit lock held longer than the critical limit. WARNING: the edit
// lock held longer than the warning limit. UNKNOWN: the check could not ask the server (another
// manager is connected, not allowed, no answer) or its arguments are wrong.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "adminsocket/AdminError.h"
#include "client/admin/ServerState.h"

namespace vnt {

enum class HealthState { Ok = 0, Warning = 1, Critical = 2, Unknown = 3 };

struct HealthLimits {
    std::chrono::seconds lockWarning{3600};
    std::optional<std::chrono::seconds> lockCritical;
};

struct HealthReport {
    HealthState state = HealthState::Ok;
    std::string line;  // without the line end
};

// "--lock-warning S", "--lock-critical S"; throws AdminError(Usage) for anything else.
HealthLimits ParseHealthArguments(const std::vector<std::string>& arguments);
// state: from the status queries, at the time now.
HealthReport JudgeHealth(const ServerState& state, std::chrono::system_clock::time_point now,
                         const HealthLimits& limits);
// The server could not be asked.
HealthReport UnreachableHealth(const AdminError& error);

}  // namespace vnt
