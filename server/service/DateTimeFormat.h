// SPDX-License-Identifier: GPL-3.0-or-later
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

// Short date + " " + long time of one whole second of local time, with where the date ends and
// whether the second is midnight, so that a caller can leave the time out at exactly midnight.
struct SecondText {
    std::string text;
    size_t dateLength = 0;
    bool midnight = false;
};
SecondText FormatSecond(std::chrono::sys_seconds second, const DateTimeLayout& layout);
// True when `when`, in a midnight second, is exactly midnight (the time is then left out).
bool ExactlyMidnight(std::chrono::system_clock::time_point when, const SecondText& second);

// The process-wide layout. Its version changes with every change of the layout.
DateTimeLayout ProcessDateTimeLayout();
unsigned ProcessDateTimeLayoutVersion();
void SetProcessDateTimeLayout(const DateTimeLayout& layout);
void UseBackupSeparators();
// FormatDateTime with the process-wide layout; formatted once per second on each thread.
std::string FormatProcessDateTime(std::chrono::system_clock::time_point when);

}  // namespace vnt
