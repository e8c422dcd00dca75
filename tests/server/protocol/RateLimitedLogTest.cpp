// SPDX-License-Identifier: GPL-3.0-or-later
// The rate-limited log line with a hand-moved tick counter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/protocol/RateLimitedLog.h"
#include "tests/support/FakeClock.h"

namespace vnt::test {
namespace {

// Feeds a RateLimitedLog a table of events at hand-set ticks and compares the lines it hands to
// its sink. Each case starts with its own clock, log and result list, so the outcome depends on
// the tick differences within that case and no real time passes. An event sets the tick first and
// then calls Count or Flush, because the log reads the time from the clock it was given.
constexpr uint32_t kMinute = 60000;

struct Event {
    uint32_t tick;
    bool flush;  // a timer's Flush instead of an event
};

TEST(RateLimitedLogTest, WritesTheFirstEventAtOnceThenAtMostOneCountedLineAMinute) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<std::string> lines;
    };
    // An event that comes when the minute is over is counted in the line it triggers: ticks 10 and
    // 20 are held, 60000 joins them, which gives 3, while a flush reports just the 2 held. In the
    // wrap case 0xFFFFFF00 + 60000 overflows to 59744, yet the unsigned difference to the first
    // tick is still 60000.
    const Case cases[] = {
        {"one event", {{5, false}}, {"Refused (1 time)"}},
        {"a burst within the minute is held back",
         {{0, false}, {10, false}, {20, false}, {kMinute - 1, false}},
         {"Refused (1 time)"}},
        {"the next event after the minute carries the count",
         {{0, false}, {10, false}, {20, false}, {kMinute, false}},
         {"Refused (1 time)", "Refused (3 times)"}},
        {"a flush after the minute writes what was held back",
         {{0, false}, {10, false}, {20, false}, {kMinute - 1, true}, {kMinute + 20, true}},
         {"Refused (1 time)", "Refused (2 times)"}},
        {"a flush with nothing held back writes nothing",
         {{0, false}, {2 * kMinute, true}, {3 * kMinute, true}},
         {"Refused (1 time)"}},
        {"a quiet hour ends with the next event written at once",
         {{0, false}, {3600000, false}},
         {"Refused (1 time)", "Refused (1 time)"}},
        {"a wrap of the tick counter",
         {{0xFFFFFF00u, false}, {0x100, false}, {0xFFFFFF00u + kMinute, false}},
         {"Refused (1 time)", "Refused (2 times)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        std::vector<std::string> written;
        RateLimitedLog log(
            clock, [&](std::string_view line) { written.emplace_back(line); }, "Refused");
        for (const Event& event : c.events) {
            clock.tick = event.tick;
            event.flush ? log.Flush() : log.Count();
        }
        EXPECT_EQ(written, c.lines);
    }
}

}  // namespace
}  // namespace vnt::test
