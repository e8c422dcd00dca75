// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/ServerMemory.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace vntload {

// Extracts the resident memory of a process from its status text, which ResidentKilobytes loads
// from /proc. The parser skips the blanks after the key and stops at the first non-digit: "VmRSS:
// 1234 kB" gives 1234. A missing file, key or number gives no value, which keeps it distinct from
// zero.
std::optional<long> ResidentKilobytesIn(std::string_view statusText) {
    constexpr std::string_view kKey = "VmRSS:";
    const std::size_t at = statusText.find(kKey);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = statusText.substr(at + kKey.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    long kilobytes = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
    if (error != std::errc() || end == rest.data()) return std::nullopt;
    return kilobytes;
}

std::optional<long> ResidentKilobytes(int pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    if (!file) return std::nullopt;
    std::stringstream text;
    // Files under /proc report a size of 0, so the text is read to its end rather than by its
    // size.
    text << file.rdbuf();
    return ResidentKilobytesIn(text.str());
}

}  // namespace vntload
