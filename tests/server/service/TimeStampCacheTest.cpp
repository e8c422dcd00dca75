// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <vector>

#include "server/service/TimeStampCache.h"

namespace vnt {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// The last local midnight before now.
TimePoint LocalMidnight() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // Lets mktime work out whether daylight saving time held at midnight, which can differ from
    // now on the day of a change.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// Leaves the process's layout as it found it.
class TimeStampCacheTest : public ::testing::Test {
  protected:
    // Runs after a failed test too, so a changed layout does not reach the next one.
    ~TimeStampCacheTest() override { SetProcessDateTimeLayout(saved_); }
    TimeStampCache cache;

  private:
    DateTimeLayout saved_ = ProcessDateTimeLayout();
};

TEST_F(TimeStampCacheTest, GivesTheUncachedTextForEveryInstant) {
    const TimePoint midnight = LocalMidnight();
    // One cache formats these in order, so each result may depend on the instant before: steps
    // within a second, across a second or day, and back to midnight.
    std::vector<TimePoint> instants = {
        midnight - 1us, midnight,          midnight + 500us,  midnight + 1ms,
        midnight,       midnight + 999ms,  midnight + 1s,     midnight + 1s + 1ns,
        midnight - 1s,  midnight + 86399s, midnight + 86400s, midnight + 86400s + 2ms,
    };
    // Bursts within one second, jumps forward and back (the clock set back).
    std::mt19937_64 random(7);
    TimePoint at = midnight + 3600s;
    for (int i = 0; i < 2000; ++i) {
        // Steps stay below 0.4 s, so several instants usually share a second; about one in 50 also
        // goes back 10 s.
        at += std::chrono::microseconds(random() % 400000) - (random() % 50 == 0 ? 10s : 0s);
        instants.push_back(at);
    }
    for (const TimePoint when : instants) {
        SCOPED_TRACE(when.time_since_epoch().count());
        EXPECT_EQ(cache.Format(when), FormatDateTime(when, ProcessDateTimeLayout()));
        EXPECT_EQ(FormatProcessDateTime(when), FormatDateTime(when, ProcessDateTimeLayout()));
    }
}

TEST_F(TimeStampCacheTest, TheFirstBackupsSeparatorsApplyWithinTheSameSecond) {
    DateTimeLayout layout;
    layout.order = DateTimeLayout::Order::DMY;
    SetProcessDateTimeLayout(layout);
    const TimePoint when = LocalMidnight() + 10h + 30min + 5s;
    const std::string before(cache.Format(when));
    // The last 9 characters are a space and the 8 of the time.
    EXPECT_EQ(before.substr(before.size() - 9), " 10:30:05");
    UseBackupSeparators();
    // Only 1 ms later, so a cache that looked at the second alone would still give the colons.
    const std::string after(cache.Format(when + 1ms));
    EXPECT_EQ(after, FormatDateTime(when, ProcessDateTimeLayout()));
    EXPECT_EQ(after.substr(after.size() - 9), " 10-30-05");
    // In day, month, year order the date's separators stand at positions 2 and 5.
    EXPECT_EQ(after.substr(2, 1) + after.substr(5, 1), "..");
}

}  // namespace
}  // namespace vnt
