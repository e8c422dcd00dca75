// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/LogFollower.h"

#include <algorithm>
#include <charconv>

#include "client/admin/ReplyDispatcher.h"
#include "common/AsciiText.h"
#include "wire/AdminWords.h"

namespace vnt {
namespace {

// The whole text must be one decimal number; an empty, overflowing or partly numeric one gives
// nothing.
std::optional<uint64_t> CountOf(std::string_view text) {
    uint64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return count;
}

}  // namespace

std::vector<std::string> LogFollower::Answer::FreshLines() const {
    return {lines.end() - static_cast<std::ptrdiff_t>(fresh), lines.end()};
}

std::string LogFollower::Query() const {
    return admin::Reply(admin::kGetLogSince, std::to_string(wantWhole_ ? 0 : seen_));
}

// With 100 lines seen, a count of 103 makes the last 3 lines fresh, even in a whole log of 50. At
// a count of 500 with 200 lines sent, the minimum limits fresh to 200, which keeps FreshLines
// within the vector.
std::optional<LogFollower::Answer> LogFollower::Take(const std::vector<std::string>& messages) {
    Answer answer;
    std::optional<uint64_t> written;
    for (const std::string& message : messages) {
        const ServerReply reply = SplitReply(message);
        if (EqualsIgnoreAsciiCase(reply.keyword, admin::kLogLine))
            answer.lines.emplace_back(reply.payload);
        else if (EqualsIgnoreAsciiCase(reply.keyword, admin::BareKeyword(admin::kGetLogSince)))
            written = CountOf(reply.payload);
    }
    // Without a count nothing is changed, so the next Query asks for the same lines again.
    if (!written) return std::nullopt;
    // A count below the one seen is another run's: all its lines are new.
    answer.fresh =
        *written >= seen_
            ? static_cast<size_t>(std::min<uint64_t>(answer.lines.size(), *written - seen_))
            : answer.lines.size();
    // Has to be worked out before the two members are updated below, as it describes the query
    // just answered.
    answer.whole = wantWhole_ || seen_ == 0;
    seen_ = *written;
    wantWhole_ = false;
    return answer;
}

}  // namespace vnt
