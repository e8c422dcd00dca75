// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/RequestLines.h"

namespace vnt {

// The unfinished line and its overflow mark are kept between calls, so input may be cut anywhere:
// "ab" and then "c\n" give one line, "abc".
std::vector<RequestLine> RequestLines::Feed(std::string_view bytes) {
    std::vector<RequestLine> lines;
    for (const char c : bytes) {
        if (c != '\n') {
            if (line_.size() < limit_)
                line_ += c;
            else
                overflow_ = true;
            continue;
        }
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        lines.push_back({overflow_ ? std::string() : std::move(line_), overflow_});
        // A moved-from string has no specified content, so it is cleared before the next line.
        line_.clear();
        overflow_ = false;
    }
    return lines;
}

std::vector<RequestLine> RequestLines::Finish() {
    if (line_.empty() && !overflow_) return {};
    return Feed("\n");
}

}  // namespace vnt
