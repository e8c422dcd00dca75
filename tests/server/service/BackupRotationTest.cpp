// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <ctime>

#include "server/service/BackupRotation.h"

namespace vnt {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

// Local noon `daysAgo` calendar days before today, plus `extra`: far from midnight, so that a
// test never straddles a date change.
Time LocalNoon(int daysAgo, std::chrono::minutes extra = 0min) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // mktime normalises a day below 1 into the month before: on 3 March, seven days ago gives day
    // -4, which becomes 24 February in a common year. Stepping by calendar days rather than by 24
    // hours keeps the result at noon across a daylight saving change.
    local.tm_mday -= daysAgo;
    local.tm_hour = 12;
    local.tm_min = local.tm_sec = 0;
    // Lets mktime work out daylight saving for the target date; today's flag could shift the
    // result by an hour.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local)) + extra;
}

// Backups named after their dates, listed in the given order.
BackupScan Scan(const std::vector<std::pair<std::string, Time>>& backups) {
    BackupScan scan;
    for (const auto& [name, time] : backups) {
        scan.backups.push_back({name, time});
        // The count is held apart from the list, so Rotated has to lower it for each backup it
        // erases.
        ++scan.count;
    }
    return scan;
}

// Deletes as the rotation does, until nothing is left to delete; the names left, in order.
std::vector<std::string> Rotated(BackupScan scan, const RotationRule& rule, Time now) {
    // One backup is given up per pass, and the choice is made anew from what remains. The loop
    // ends at maxCount, or earlier when the day rule protects all that is left, so more than
    // maxCount backups can survive.
    while (scan.count > rule.maxCount) {
        const auto expired = NextExpiredBackup(scan, rule, now);
        if (!expired) break;
        // Names are unique within each scan used here, so one erase removes one entry and the
        // count stays in step.
        std::erase_if(scan.backups, [&](const ScannedBackup& b) { return b.path == *expired; });
        --scan.count;
    }
    std::vector<std::string> names;
    for (const ScannedBackup& backup : scan.backups) names.push_back(backup.path.string());
    return names;
}

TEST(BackupRotationTest, BeyondTheNewestTheNewestOfEachRecentDayIsKept) {
    // Half an hour after noon puts today's backups, at 12:01 to 12:05, in the past.
    const Time now = LocalNoon(0, 30min);
    // Five saves in a burst today, two yesterday, one each 3, 6, 7 and 30 days ago.
    const BackupScan scan = Scan({{"30 days", LocalNoon(30)},
                                  {"7 days", LocalNoon(7)},
                                  {"6 days", LocalNoon(6)},
                                  {"3 days", LocalNoon(3)},
                                  {"yesterday early", LocalNoon(1, -120min)},
                                  {"yesterday late", LocalNoon(1, 120min)},
                                  {"today 1", LocalNoon(0, 1min)},
                                  {"today 2", LocalNoon(0, 2min)},
                                  {"today 3", LocalNoon(0, 3min)},
                                  {"today 4", LocalNoon(0, 4min)},
                                  {"today 5", LocalNoon(0, 5min)}});
    // With {3, 7} the three newest stay, "today 3" to "today 5". Today 1 and 2 go, since today
    // already has its newest. "Yesterday late" stands for its day, and as today counts as the
    // first of the seven days, "6 days" stays and "7 days" goes. With {8, 7} the eight newest
    // reach back to "3 days", and the day rule adds "6 days" as a ninth.
    const struct Case {
        RotationRule rule;
        std::vector<std::string> kept;
    } cases[] = {
        {{3, 7}, {"6 days", "3 days", "yesterday late", "today 3", "today 4", "today 5"}},
        {{3, 2}, {"yesterday late", "today 3", "today 4", "today 5"}},
        {{3, 0}, {"today 3", "today 4", "today 5"}},
        {{0, 7}, {"6 days", "3 days", "yesterday late", "today 5"}},
        {{8, 7},
         {"6 days", "3 days", "yesterday early", "yesterday late", "today 1", "today 2", "today 3",
          "today 4", "today 5"}},
        {{20, 7},
         {"30 days", "7 days", "6 days", "3 days", "yesterday early", "yesterday late", "today 1",
          "today 2", "today 3", "today 4", "today 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rule.maxCount) + " + " + std::to_string(c.rule.keepDays));
        // Rotated takes the scan by value, so each rule starts from all eleven backups.
        EXPECT_EQ(Rotated(scan, c.rule, now), c.kept);
    }
}

TEST(BackupRotationTest, TheBackupJustMadeIsSparedAndTakesOneOfThePlaces) {
    const Time now = LocalNoon(0, 30min);
    // The new backup holds a version written long ago: its time is the oldest of all.
    const BackupScan scan = Scan({{"a", LocalNoon(0, 1min)},
                                  {"b", LocalNoon(0, 2min)},
                                  {"c", LocalNoon(0, 3min)},
                                  {"new", LocalNoon(40)}});
    // Four backups for three places: "new" holds one in spite of its old time, so "a", the oldest
    // of the others, goes. With four places nothing goes. Without the last argument age alone
    // decides, and "new" itself is chosen.
    EXPECT_EQ(NextExpiredBackup(scan, {3, 0}, now, "new"), std::filesystem::path("a"));
    EXPECT_EQ(NextExpiredBackup(scan, {4, 0}, now, "new"), std::nullopt);
    EXPECT_EQ(NextExpiredBackup(scan, {3, 0}, now), std::filesystem::path("new"));
}

TEST(BackupRotationTest, EqualTimesGoFirstListedFirstAndNothingDatedNowOrLater) {
    const Time now = LocalNoon(0);
    const BackupScan same = Scan({{"first", LocalNoon(2)}, {"second", LocalNoon(2)}});
    EXPECT_EQ(NextExpiredBackup(same, {1, 0}, now), std::filesystem::path("first"));
    const BackupScan future = Scan({{"now", now}, {"later", now + 1h}});
    // Not even a limit of zero gives up a backup dated exactly now or later, so a caller that
    // loops must accept nullopt as the end.
    EXPECT_EQ(NextExpiredBackup(future, {0, 0}, now), std::nullopt);
}

}  // namespace
}  // namespace vnt
