// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a program to its end with the given arguments and extra environment, capturing its
// output, for tests of command-line behaviour.
#include <chrono>
#include <string>
#include <vector>

namespace vnt::test {

struct ProgramResult {
    int exitCode = -1;  // -1 when it had to be killed after the time-out
    std::string out, err;
};

ProgramResult RunProgram(const std::vector<std::string>& command,
                         const std::vector<std::string>& extraEnvironment = {},
                         const std::string& input = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace vnt::test
