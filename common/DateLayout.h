// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process's short date format: the order of day, month and year, the year's width and the
// separator, taken from the LC_TIME locale; in the C/POSIX locale "yyyy-mm-dd". The server's
// log lines and the manager's settings file write dates this way.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vnt {

struct DateTimeLayout {
    enum class Order { YMD, DMY, MDY };
    Order order = Order::YMD;
    bool twoDigitYear = false;
    char dateSeparator = '-';
    char timeSeparator = ':';
};

// Reads the layout from the current LC_TIME locale.
DateTimeLayout LayoutFromLocale();

// The date in the short date format, with two-digit day and month.
std::string FormatShortDate(std::chrono::year_month_day date, const DateTimeLayout& layout);

// Reads a date written by FormatShortDate with the same layout (day and month may have one
// digit; a two-digit year below 50 is taken as 20yy, else 19yy); nullopt for anything else.
std::optional<std::chrono::year_month_day> ParseShortDate(std::string_view text,
                                                          const DateTimeLayout& layout);

}  // namespace vnt
