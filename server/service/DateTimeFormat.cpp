#include "DateTimeFormat.h"

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string_view>

namespace vnt {
namespace {

std::mutex layoutLock;
DateTimeLayout processLayout = LayoutFromLocale();

bool IsPosixLocale() {
    const char* name = std::setlocale(LC_TIME, nullptr);
    std::string_view locale = name ? name : "C";
    return locale == "C" || locale == "POSIX" || locale.starts_with("C.");
}

char FirstSeparator(std::string_view format, char fallback) {
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%') {
            ++i;
            continue;
        }
        if (format[i] != ' ') return format[i];
    }
    return fallback;
}

}  // namespace

DateTimeLayout LayoutFromLocale() {
    DateTimeLayout layout;
    if (IsPosixLocale()) return layout;
    std::string_view date = nl_langinfo(D_FMT);
    auto day = date.find("%d"), month = date.find("%m");
    auto year = date.find("%Y");
    if (year == std::string_view::npos) {
        year = date.find("%y");
        layout.twoDigitYear = year != std::string_view::npos;
    }
    if (day == std::string_view::npos || month == std::string_view::npos ||
        year == std::string_view::npos) {
        return DateTimeLayout{};
    }
    if (year < month && month < day) layout.order = DateTimeLayout::Order::YMD;
    else if (day < month) layout.order = DateTimeLayout::Order::DMY;
    else layout.order = DateTimeLayout::Order::MDY;
    layout.dateSeparator = FirstSeparator(date, '-');
    layout.timeSeparator = FirstSeparator(nl_langinfo(T_FMT), ':');
    return layout;
}

std::string FormatDateTime(std::chrono::system_clock::time_point when,
                           const DateTimeLayout& layout) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    int year = local.tm_year + 1900, month = local.tm_mon + 1, day = local.tm_mday;
    if (layout.twoDigitYear) year %= 100;
    const char* yearFormat = layout.twoDigitYear ? "%02d" : "%04d";
    char y[12], m[12], d[12];  // room for any int, so no output is ever cut
    std::snprintf(y, sizeof y, yearFormat, year);
    std::snprintf(m, sizeof m, "%02d", month);
    std::snprintf(d, sizeof d, "%02d", day);
    const char sep = layout.dateSeparator;
    std::string text;
    switch (layout.order) {
        case DateTimeLayout::Order::YMD: text = std::string(y) + sep + m + sep + d; break;
        case DateTimeLayout::Order::DMY: text = std::string(d) + sep + m + sep + y; break;
        case DateTimeLayout::Order::MDY: text = std::string(m) + sep + d + sep + y; break;
    }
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
