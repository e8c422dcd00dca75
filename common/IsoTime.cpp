// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/IsoTime.h"

#include <cstdio>
#include <ctime>

namespace vnt {

std::string IsoUtcTime(std::chrono::system_clock::time_point time) {
    // floor goes to the earlier second for times before 1970 too, so the fraction is dropped in
    // the same direction everywhere.
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::optional<std::chrono::system_clock::time_point> ParseIsoUtcTime(std::string_view text) {
    if (text.size() != 20) return std::nullopt;
    std::tm parts{};
    char tail = 0;
    const std::string copy(text);
    // The seventh conversion takes the closing 'Z', so a count of 7 shows that every field before
    // it was read.
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &tail) != 7 ||
        tail != 'Z')
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    const std::time_t seconds = ::timegm(&parts);
    if (seconds == -1) return std::nullopt;
    const auto time = std::chrono::system_clock::from_time_t(seconds);
    // timegm carries excess fields over: 2026-02-31 becomes 2026-03-03, whose text differs from
    // the input.
    if (IsoUtcTime(time) != text) return std::nullopt;  // e.g. 31 February, or signs in fields
    return time;
}

}  // namespace vnt
