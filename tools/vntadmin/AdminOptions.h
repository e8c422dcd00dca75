// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of vntadmin:
//   vntadmin [--pipe PATH | --host HOST] [--pipe-key KEY] [--timeout SECONDS] [--json]
//            COMMAND [ARGS...]
//   vntadmin --help | --version
// Throws AdminError(Usage) for anything it cannot read.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vnt {

struct AdminOptions {
    std::optional<std::string> pipe;
    std::optional<std::string> host;
    std::optional<std::string> pipeKey;
    std::chrono::milliseconds timeout = std::chrono::seconds(10);
    bool help = false;
    bool json = false;     // results and errors as JSON documents on standard output
    bool version = false;  // --version: this program's own
    // The command word and its arguments.
    std::vector<std::string> command;
};

AdminOptions ParseAdminOptions(const std::vector<std::string>& arguments);
std::string AdminUsage();

}  // namespace vnt
