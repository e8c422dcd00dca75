// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vntload {

// CPU time a server spent, read from /proc/PID/stat: user plus system time of every thread of
// the process (the kernel sums them there). Several PIDs are added up, for a server made of
// processes (a master and its workers).
std::optional<double> CpuSeconds(const std::vector<int>& pids);

// utime + stime of a /proc/PID/stat text, in clock ticks. The command name in parentheses may
// itself hold blanks and parentheses, so the fields are counted from the last ')'.
std::optional<std::uint64_t> CpuTicksIn(std::string_view statText);

}  // namespace vntload
