// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

namespace vntload {

// Resident memory of a process in KiB, from the VmRSS line of /proc/PID/status; nothing when the
// process or the line is not there.
std::optional<long> ResidentKilobytes(int pid);

// The VmRSS value in a status text, in KiB.
std::optional<long> ResidentKilobytesIn(std::string_view statusText);

}  // namespace vntload
