#include "server/service/DateTimeFormat.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace vnt {
namespace {

std::mutex layoutLock;
DateTimeLayout processLayout = LayoutFromLocale();

}  // namespace

std::string FormatDateTime(std::chrono::system_clock::time_point when,
                           const DateTimeLayout& layout) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    const std::chrono::year_month_day date{std::chrono::year(local.tm_year + 1900),
                                           std::chrono::month(local.tm_mon + 1),
                                           std::chrono::day(local.tm_mday)};
    const std::string text = FormatShortDate(date, layout);
    auto subsecond = when - std::chrono::system_clock::from_time_t(seconds);
    bool midnight = local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0 &&
                    subsecond < std::chrono::milliseconds(1);
    if (midnight) return text;
    char time[40];
    const char t = layout.timeSeparator;
    std::snprintf(time, sizeof time, "%02d%c%02d%c%02d", local.tm_hour, t, local.tm_min, t,
                  local.tm_sec);
    return text + ' ' + time;
}

DateTimeLayout ProcessDateTimeLayout() {
    std::lock_guard guard(layoutLock);
    return processLayout;
}

void SetProcessDateTimeLayout(const DateTimeLayout& layout) {
    std::lock_guard guard(layoutLock);
    processLayout = layout;
}

void UseBackupSeparators() {
    std::lock_guard guard(layoutLock);
    processLayout.dateSeparator = '.';
    processLayout.timeSeparator = '-';
}

std::string FormatProcessDateTime(std::chrono::system_clock::time_point when) {
    return FormatDateTime(when, ProcessDateTimeLayout());
}

}  // namespace vnt
