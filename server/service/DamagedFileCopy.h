// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps a file that the server could not read whole beside it, before the next save replaces
// it: "<name>.damaged-<yyyymmdd-hhmmss>" in local time. At most kDamagedCopiesKept copies of
// one file are kept; the oldest go first.
#include <chrono>
#include <filesystem>

namespace vnt {

constexpr int kDamagedCopiesKept = 5;

// The copy's path. Throws std::filesystem::filesystem_error when no copy can be made.
std::filesystem::path KeepDamagedCopy(const std::filesystem::path& file,
                                      std::chrono::system_clock::time_point now);

}  // namespace vnt
