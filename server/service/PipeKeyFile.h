// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pipe key a command line chose: --pipe-key as given, or the first line of the file named
// by --pipe-key-file (its line end dropped), which keeps the key out of the process list.
#include <optional>
#include <string>

#include "server/service/ServiceCommandLine.h"

namespace vnt {

// Nothing when neither option was given. Throws std::invalid_argument when both were given or
// the file cannot be read. The key itself is checked where it is put to use.
std::optional<std::string> CommandLinePipeKey(const ServiceCommandLine& line);

}  // namespace vnt
