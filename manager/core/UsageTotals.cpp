// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/UsageTotals.h"

#include <QLocale>
#include <QStringList>
#include <charconv>
#include <optional>

#include "wire/DecimalText.h"

namespace vnt::manager {
namespace {

// Turns the figures that clients report as text into totals for display. A text that cannot be
// read adds zero, so one bad record does not spoil the sum. Time is added up in whole seconds and
// split into parts only at the end.
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerMinute = 60;

// The money text with every non-digit made a decimal point, read as a number.
std::optional<double> MoneyValue(const std::string& text) {
    std::string digits = text;
    for (char& c : digits)
        if (c < '0' || c > '9') c = '.';
    double value = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, value, std::chars_format::fixed);
    // Parsing stops at the first character that does not fit, so the whole text must be consumed:
    // "1,234.50" has become "1.234.50", which stops at the second point and is rejected.
    if (digits.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace

QString FormatDuration(int64_t seconds) {
    const int64_t days = seconds / kSecondsPerDay;
    int64_t rest = seconds % kSecondsPerDay;
    const int64_t hours = rest / kSecondsPerHour;
    rest %= kSecondsPerHour;
    const int64_t minutes = rest / kSecondsPerMinute;
    QStringList parts;
    if (days > 0) parts << QString::number(days) + u'd';
    if (hours > 0) parts << QString::number(hours) + u'h';
    if (minutes > 0) parts << QString::number(minutes) + u'm';
    // Anything under a minute, and any negative duration, yields no part and reads "0".
    return parts.isEmpty() ? QStringLiteral("0") : parts.join(u' ');
}

int64_t SecondsSaved(const ClientRecord& client) {
    return ParseDecimal64(client.TimeSaved).value_or(0);
}

QString SumTimeSaved(const std::vector<ClientRecord>& clients) {
    int64_t total = 0;
    for (const ClientRecord& client : clients) {
        // Clients report their own figures: a sum beyond the range stays at its end.
        if (__builtin_add_overflow(total, SecondsSaved(client), &total))
            total = SecondsSaved(client) > 0 ? INT64_MAX : INT64_MIN;
    }
    return FormatDuration(total);
}

QString SumMoneySaved(const std::vector<ClientRecord>& clients) {
    double total = 0;
    for (const ClientRecord& client : clients) total += MoneyValue(client.MoneySaved).value_or(0);
    // Fifteen significant digits hide binary rounding: 0.1 plus 0.2 shows as 0.3.
    return QLocale().toString(total, 'g', 15);
}

}  // namespace vnt::manager
