// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The time stamps of log lines, formatted once per second: a busy server writes thousands of
// lines a second, and turning the time into local time and text would cost more than all the
// rest of a line. Gives the same text as FormatDateTime with the process-wide layout, and
// follows a change of that layout (the first backup's separators) from the next stamp on. Not
// thread-safe: its owner guards it.
#include <chrono>
#include <optional>
#include <string_view>

#include "server/service/DateTimeFormat.h"

namespace vnt {

class TimeStampCache {
  public:
    // Valid until the next call.
    std::string_view Format(std::chrono::system_clock::time_point when);

  private:
    std::optional<std::chrono::sys_seconds> second_;
    unsigned layoutVersion_ = 0;
    SecondText text_;
};

}  // namespace vnt
