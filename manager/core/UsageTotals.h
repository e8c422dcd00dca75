// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The usage statistics of the client list as the Monitor page writes them: a duration in days,
// hours and minutes, and the totals of time and money saved over every client. Pure functions.
#include <QString>
#include <cstdint>
#include <vector>

#include "client/admin/ClientRecord.h"

namespace vnt::manager {

// "1d 1h 1m" for 90061 seconds: each part above zero, seconds dropped; "0" when all are zero.
QString FormatDuration(int64_t seconds);
// The time saved of a client in seconds; 0 when its text is not a whole number.
int64_t SecondsSaved(const ClientRecord& client);
// The sum of every client's time saved, formatted with FormatDuration.
QString SumTimeSaved(const std::vector<ClientRecord>& clients);
// The sum of every client's money saved. Every character of a value that is not a decimal digit
// stands for the decimal separator, so "12.50" and "7,50" both count whatever the locale;
// values that still are no number ("1,234.50") are left out. The total is written in the
// general number format of the default locale.
QString SumMoneySaved(const std::vector<ClientRecord>& clients);

}  // namespace vnt::manager
