// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/ProcessCpu.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace vntload {
namespace {

// Fields after the command name: state is field 3 of the line, utime 14 and stime 15.
constexpr int kUtimeAfterName = 14 - 3;

// Moves the view past the number it read, so the next call continues with the next field. Missing
// digits or a value too large for 64 bits give no result.
std::optional<std::uint64_t> NumberAt(std::string_view& rest) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end == rest.data()) return std::nullopt;
    rest.remove_prefix(end - rest.data());
    return value;
}

void SkipField(std::string_view& rest) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // The blank after the field stays in the view for the next call to skip. A text that is too
    // short leaves the view empty, and NumberAt() then fails.
    const std::size_t blank = rest.find(' ');
    rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank);
}

}  // namespace

std::optional<std::uint64_t> CpuTicksIn(std::string_view statText) {
    const std::size_t nameEnd = statText.rfind(')');
    if (nameEnd == std::string_view::npos) return std::nullopt;
    std::string_view rest = statText.substr(nameEnd + 1);
    // Skips fields 3 to 13, eleven in all, so the next two numbers are fields 14 and 15. In "7 (a)
    // b) S 1 ..." the count starts at S, after the last parenthesis.
    for (int field = 0; field < kUtimeAfterName; ++field) SkipField(rest);
    const std::optional<std::uint64_t> user = NumberAt(rest);
    const std::optional<std::uint64_t> system = NumberAt(rest);
    if (!user || !system) return std::nullopt;
    return *user + *system;
}

std::optional<double> CpuSeconds(const std::vector<int>& pids) {
    if (pids.empty()) return std::nullopt;
    std::uint64_t ticks = 0;
    for (const int pid : pids) {
        std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
        // A process that has gone leaves this text empty, and CpuTicksIn() then returns nothing.
        // One unreadable process voids the whole sum, because a partial one would pass for a lower
        // CPU time.
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        const std::optional<std::uint64_t> own = CpuTicksIn(text);
        if (!own) return std::nullopt;
        ticks += *own;
    }
    // At 100 ticks per second, 250 ticks are 2.5 s.
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace vntload
