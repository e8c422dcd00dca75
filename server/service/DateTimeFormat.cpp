// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/DateTimeFormat.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "server/service/TimeStampCache.h"

namespace vnt {
namespace {

// Turns time points into local date and time text and holds the layout that the whole process
// formats with. Both setters change the layout under layoutLock and then raise layoutVersion, so a
// reader that keeps a copy can tell from the number alone that it is outdated. The formatting
// functions take their layout as an argument and touch none of this state.
std::mutex layoutLock;
DateTimeLayout processLayout = LayoutFromLocale();
std::atomic<unsigned> layoutVersion{0};

}  // namespace

SecondText FormatSecond(std::chrono::sys_seconds second, const DateTimeLayout& layout) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(second);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 2 is March 2024.
    const std::chrono::year_month_day date{std::chrono::year(local.tm_year + 1900),
                                           std::chrono::month(local.tm_mon + 1),
                                           std::chrono::day(local.tm_mday)};
    SecondText result;
    result.text = FormatShortDate(date, layout);
    // Measured before the time is appended, so cutting the text here leaves the bare date:
    // "2024-03-05 00:00:00" has length 10 and becomes "2024-03-05".
    result.dateLength = result.text.size();
    result.midnight = local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0;
    char time[40];
    const char t = layout.timeSeparator;
    std::snprintf(time, sizeof time, " %02d%c%02d%c%02d", local.tm_hour, t, local.tm_min, t,
                  local.tm_sec);
    result.text += time;
    return result;
}

// Midnight lasts one millisecond: 00:00:00.0009 counts, 00:00:00.001 does not. floor also rounds
// down before 1970, so the difference is never negative.
bool ExactlyMidnight(std::chrono::system_clock::time_point when, const SecondText& second) {
    return second.midnight &&
           when - std::chrono::floor<std::chrono::seconds>(when) < std::chrono::milliseconds(1);
}

std::string FormatDateTime(std::chrono::system_clock::time_point when,
                           const DateTimeLayout& layout) {
    SecondText second = FormatSecond(std::chrono::floor<std::chrono::seconds>(when), layout);
    if (ExactlyMidnight(when, second)) second.text.resize(second.dateLength);
    // A member of a local is not moved implicitly on return; without std::move the text would be
    // copied.
    return std::move(second.text);
}

DateTimeLayout ProcessDateTimeLayout() {
    std::lock_guard guard(layoutLock);
    return processLayout;
}

unsigned ProcessDateTimeLayoutVersion() {
    return layoutVersion.load(std::memory_order_acquire);
}

void SetProcessDateTimeLayout(const DateTimeLayout& layout) {
    std::lock_guard guard(layoutLock);
    processLayout = layout;
    // Raised after the layout is written and before the lock is released: whoever reads the new
    // number and then takes the lock gets this layout or a later one.
    layoutVersion.fetch_add(1, std::memory_order_release);
}

void UseBackupSeparators() {
    std::lock_guard guard(layoutLock);
    processLayout.dateSeparator = '.';
    processLayout.timeSeparator = '-';
    layoutVersion.fetch_add(1, std::memory_order_release);
}

std::string FormatProcessDateTime(std::chrono::system_clock::time_point when) {
    // Each download logs the time of the last change, which is the same text request after
    // request.
    thread_local TimeStampCache cache;
    return std::string(cache.Format(when));
}

}  // namespace vnt
