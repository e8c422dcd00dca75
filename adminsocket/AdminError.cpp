// SPDX-License-Identifier: GPL-3.0-or-later
#include "adminsocket/AdminError.h"

#include <array>
#include <utility>

namespace vnt {
namespace {

// Each code's first row is the failure it stands for.
constexpr std::array<std::pair<AdminFailure, int>, 9> kExitCodes{{
    {AdminFailure::CommandFailed, 1},
    {AdminFailure::Usage, 2},
    {AdminFailure::NoServer, 3},
    {AdminFailure::Busy, 4},
    {AdminFailure::NotAllowed, 5},
    {AdminFailure::NotTrusted, 5},
    {AdminFailure::TimedOut, 6},
    {AdminFailure::ConnectionLost, 7},
    {AdminFailure::NotInstalled, 8},
}};

}  // namespace

// The closing return covers a kind that has no row, which then shares code 1 with CommandFailed.
int ExitCodeOf(AdminFailure failure) {
    for (const auto& [kind, code] : kExitCodes)
        if (kind == failure) return code;
    return 1;
}

// Lists the refusals, so a kind added to the enum counts as worth retrying until it is named here.
bool RetryCanHelp(AdminFailure failure) {
    return failure != AdminFailure::NotAllowed && failure != AdminFailure::NotTrusted &&
           failure != AdminFailure::NotInstalled && failure != AdminFailure::Usage;
}

// The first matching row wins, so row order matters: 5 gives NotAllowed, and NotTrusted does not
// survive the trip through an exit code.
std::optional<AdminFailure> FailureOfExitCode(int code) {
    for (const auto& [kind, value] : kExitCodes)
        if (value == code) return kind;
    return std::nullopt;
}

}  // namespace vnt
