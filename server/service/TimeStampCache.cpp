// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/TimeStampCache.h"

namespace vnt {

// Keeps the text of the last formatted second and formats again only when the second or the layout
// version differs; a time at exactly midnight gets the date part alone.
std::string_view TimeStampCache::Format(std::chrono::system_clock::time_point when) {
    const auto second = std::chrono::floor<std::chrono::seconds>(when);
    // Read before the layout, so a change in between causes another formatting at the next call.
    const unsigned version = ProcessDateTimeLayoutVersion();
    if (second != second_ || version != layoutVersion_) {
        text_ = FormatSecond(second, ProcessDateTimeLayout());
        second_ = second;
        layoutVersion_ = version;
    }
    const std::string_view text = text_.text;
    return ExactlyMidnight(when, text_) ? text.substr(0, text_.dateLength) : text;
}

}  // namespace vnt
