// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/DateLayout.h"

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cstdio>

namespace vnt {
namespace {

// Derives the short date layout from the LC_TIME locale and writes and reads dates with it.
// LayoutFromLocale examines the locale's strftime patterns; FormatShortDate and ParseShortDate
// then depend on the layout alone, so both must be given the same one. A C program starts in the
// "C" locale, so setlocale has to be called before LayoutFromLocale for the user's format to take
// effect. Names such as "C.UTF-8" count as the C locale too.
bool IsPosixLocale() {
    const char* name = std::setlocale(LC_TIME, nullptr);
    std::string_view locale = name ? name : "C";
    return locale == "C" || locale == "POSIX" || locale.starts_with("C.");
}

char FirstSeparator(std::string_view format, char fallback) {
    for (size_t i = 0; i < format.size(); ++i) {
        // Skips the "%" and the letter after it, so that only literal text can be a separator:
        // "%d.%m.%Y" gives ".". Spaces are passed over as well, and a pattern without other
        // literals gives the fallback.
        if (format[i] == '%') {
            ++i;
            continue;
        }
        if (format[i] != ' ') return format[i];
    }
    return fallback;
}

// The three fields of a short date in their written order, or nullopt when the text is not
// three runs of 1 to 4 digits joined by the separator.
std::optional<std::array<int, 3>> SplitFields(std::string_view text, char separator) {
    std::array<int, 3> fields{};
    for (size_t i = 0; i < fields.size(); ++i) {
        // The first two fields end at the separator, the last one at the end of the text.
        // "2024-03-05" is cut into 2024, 3 and 5.
        const size_t end = i + 1 < fields.size() ? text.find(separator) : text.size();
        if (end == std::string_view::npos || end == 0 || end > 4) return std::nullopt;
        auto [rest, error] = std::from_chars(text.data(), text.data() + end, fields[i]);
        // from_chars stops at the first character that isn't part of the number, so "1a", or a
        // fourth field left in the last one, is refused here.
        if (error != std::errc{} || rest != text.data() + end) return std::nullopt;
        // Removes the field and its separator; the last field has none, hence the limit.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return fields;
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
        // Patterns that don't spell out all three fields, such as "%D", get the default layout. A
        // fresh one is returned because twoDigitYear may already be set in layout.
        return DateTimeLayout{};
    }
    // Positions in the pattern give the order: "%m/%d/%Y" has month 0, day 3 and year 6, which
    // fails both tests and is MDY.
    if (year < month && month < day)
        layout.order = DateTimeLayout::Order::YMD;
    else if (day < month)
        layout.order = DateTimeLayout::Order::DMY;
    else
        layout.order = DateTimeLayout::Order::MDY;
    layout.dateSeparator = FirstSeparator(date, '-');
    // A further nl_langinfo call may overwrite the text of the earlier one, so date must not be
    // used after this.
    layout.timeSeparator = FirstSeparator(nl_langinfo(T_FMT), ':');
    return layout;
}

std::string FormatShortDate(std::chrono::year_month_day date, const DateTimeLayout& layout) {
    int year = static_cast<int>(date.year());
    // 2024 is written as "24" and 2005 as "05".
    if (layout.twoDigitYear) year %= 100;
    const char* yearFormat = layout.twoDigitYear ? "%02d" : "%04d";
    char y[12], m[12], d[12];  // room for any int, so no output is ever cut
    std::snprintf(y, sizeof y, yearFormat, year);
    std::snprintf(m, sizeof m, "%02u", static_cast<unsigned>(date.month()));
    std::snprintf(d, sizeof d, "%02u", static_cast<unsigned>(date.day()));
    const char sep = layout.dateSeparator;
    switch (layout.order) {
        case DateTimeLayout::Order::DMY:
            return std::string(d) + sep + m + sep + y;
        case DateTimeLayout::Order::MDY:
            return std::string(m) + sep + d + sep + y;
        case DateTimeLayout::Order::YMD:
            break;
    }
    return std::string(y) + sep + m + sep + d;
}

std::optional<std::chrono::year_month_day> ParseShortDate(std::string_view text,
                                                          const DateTimeLayout& layout) {
    const auto fields = SplitFields(text, layout.dateSeparator);
    if (!fields) return std::nullopt;
    const auto [a, b, c] = *fields;
    // Starts from the DMY order; the next two lines rearrange the fields for the others.
    int year = c, month = b, day = a;
    if (layout.order == DateTimeLayout::Order::YMD) year = a, month = b, day = c;
    if (layout.order == DateTimeLayout::Order::MDY) month = a, day = b;
    // 49 becomes 2049 and 50 becomes 1950, so only years from 1950 to 2049 survive being written
    // and read back with two digits. A year of 100 or more is taken as it stands.
    if (layout.twoDigitYear && year < 100) year += year < 50 ? 2000 : 1900;
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // Fields can be numbers and still name no day, such as 30 February.
    if (!date.ok()) return std::nullopt;
    return date;
}

}  // namespace vnt
