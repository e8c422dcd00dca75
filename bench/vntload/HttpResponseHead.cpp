// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/HttpResponseHead.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vntload {
namespace {

// Parses a response head fed line by line: the first line is taken as the status line, the
// following ones as headers, until an empty line ends the head. Only Content-Length is kept, its
// name matched without regard to case. Text that does not parse leaves an empty optional instead
// of throwing, so the caller decides what is fatal.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Takes the text only if from_chars consumes all of it: "12" gives 12, while "12x", an empty text
// and an overflowing number give nothing.
template <typename Number>
std::optional<Number> ParseWhole(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
    return value;
}

}  // namespace

bool HttpResponseHead::AddLine(std::string_view line) {
    if (!statusSeen_) {
        statusSeen_ = true;
        // "HTTP/1.1 200 OK"
        if (line.starts_with("HTTP/") && line.size() >= 12 && line[8] == ' ') {
            // "HTTP/1.1" fills positions 0 to 7 and the blank is at 8, so the three digits are at
            // 9 to 11.
            status_ = ParseWhole<int>(line.substr(9, 3));
        }
        return true;
    }
    if (line.empty()) return false;
    AddHeader(line);
    return true;
}

void HttpResponseHead::AddHeader(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    if (EqualsIgnoringCase(Trim(line.substr(0, colon)), "Content-Length")) {
        contentLength_ = ParseWhole<std::uint64_t>(Trim(line.substr(colon + 1)));
    }
}

}  // namespace vntload
