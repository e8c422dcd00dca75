#pragma once
// The process's short date and long time formats, used for log time stamps and backup names.
// Taken from the LC_TIME locale once; in the C/POSIX locale "yyyy-mm-dd" and "hh:nn:ss". The
// separators are process-wide: the first backup switches them to "." and "-" for the rest of
// the run, so log lines after it use those too. Thread-safe.
#include <chrono>
#include <string>

#include "common/DateLayout.h"

namespace vnt {

// Short date + " " + long time of the local time; the time is left out at exactly midnight.
std::string FormatDateTime(std::chrono::system_clock::time_point when,
                           const DateTimeLayout& layout);

// The process-wide layout.
DateTimeLayout ProcessDateTimeLayout();
void SetProcessDateTimeLayout(const DateTimeLayout& layout);
void UseBackupSeparators();
std::string FormatProcessDateTime(std::chrono::system_clock::time_point when);

}  // namespace vnt
