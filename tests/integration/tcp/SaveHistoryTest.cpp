// SPDX-License-Identifier: GPL-3.0-or-later
// What a workstation that saves too often or too slowly can do to the others, against the real
// vntserver: a burst of saves rotates out none of the last days' versions, and an upload that
// trickles is ended, which frees the edit lock.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <thread>

#include "tests/integration/tcp/WorkstationFiles.h"
#include "tests/support/ServerTraffic.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

// Local noon `daysAgo` days before today, plus `hours`: far from any midnight.
fs::file_time_type LocalNoon(int daysAgo, int hours = 0) {
    // Works on the local calendar instead of subtracting 24 hours a day, so a change to or from
    // daylight saving time does not move the result away from noon.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // May become zero or negative. mktime carries it into the month before: on the 3rd, 5 days
    // back give day -2, which is two days before the last day of that month.
    local.tm_mday -= daysAgo;
    local.tm_hour = 12 + hours;
    local.tm_min = local.tm_sec = 0;
    // -1 lets mktime find out whether daylight saving time applies on that day; today's value
    // could be wrong for it.
    local.tm_isdst = -1;
    return fs::file_time_type::clock::from_sys(
        std::chrono::system_clock::from_time_t(std::mktime(&local)));
}

// The time is set last, since writing the content would replace it.
void WriteDated(const fs::path& file, const std::string& content, fs::file_time_type time) {
    WriteFile(file, content);
    fs::last_write_time(file, time);
}

std::string DayVersion(int daysAgo) {
    return "the version of " + std::to_string(daysAgo) + " days ago";
}

// Starts with ten backups, one for each of the last ten days, and a phrase file saved yesterday
// evening. Eleven saves in a row then put pressure on the history, and the test checks which old
// versions are left for three values of KeepDaily.
TEST(SaveHistoryTest, ABurstOfSavesKeepsTheNewestVersionOfEachOfTheLastDays) {
    const std::string yesterdaysLast = "yesterday's last version";
    const struct Case {
        // Empty means that the setting is not given, so the default of 7 applies: today and the
        // six days before. With "2" that is today and yesterday, and with "0" BackupCount alone
        // decides.
        std::string keepDaily;
        std::vector<std::string> oldVersionsKept;
    } cases[] = {
        {"",
         {yesterdaysLast, DayVersion(2), DayVersion(3), DayVersion(4), DayVersion(5),
          DayVersion(6)}},
        {"2", {yesterdaysLast}},
        {"0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("KeepDaily=" + c.keepDaily);
        std::vector<ConfigValue> config = {{"File", "BackupCount", "10"}};
        if (!c.keepDaily.empty()) config.push_back({"File", "KeepDaily", c.keepDaily});
        ServerProcess server(WithConfig(config));
        const fs::path backups = server.DefaultPhraseFile().parent_path() / "Vantor Backup";
        for (int day = 1; day <= 10; ++day) {
            WriteDated(backups / ("phrases_" + std::to_string(day) + " days ago.vtp.bak"),
                       DayVersion(day), LocalNoon(day));
        }
        // Six hours later than yesterday's noon backup. The first save turns this file into a
        // backup, which is then yesterday's newest, so DayVersion(1) is expected to disappear.
        WriteDated(server.DefaultPhraseFile(), yesterdaysLast, LocalNoon(1, 6));

        // A workstation program stuck in a save loop.
        auto anna = Registered(server, "anna");
        // Eleven, because the first save backs up yesterday's version and the other ten back up
        // "save 1" to "save 10". These fill the BackupCount of 10, and "save 11" is the phrase
        // file itself.
        for (int save = 1; save <= 11; ++save)
            ASSERT_TRUE(Upload(*anna, "save " + std::to_string(save)));

        std::vector<std::string> kept = BackupContents(backups);
        std::vector<std::string> old;
        // What does not come from the burst must have been kept for its day.
        for (const std::string& content : kept)
            if (!content.starts_with("save ")) old.push_back(content);
        std::sort(old.begin(), old.end());
        std::vector<std::string> expected = c.oldVersionsKept;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(old, expected);
        // Counts the backups from the burst; the versions kept for their days come on top of
        // BackupCount.
        EXPECT_EQ(kept.size() - old.size(), 10u) << "the newest BackupCount backups";
        EXPECT_EQ(ReadFile(server.DefaultPhraseFile()), "save 11");
    }
    // A server started without settings of the test's own, to see the default in its configuration
    // file.
    ServerProcess defaults;
    EXPECT_TRUE(defaults.WaitForLog("Settings loaded."));
    defaults.Stop();
    EXPECT_NE(defaults.ReadConfig().find("KeepDaily=7"), std::string::npos) << "the default";
}

// With backups on, a save that cannot keep the version it replaces (here the backup folder's
// name is taken by a file) is refused, and that version stays in place.
TEST(SaveHistoryTest, ASaveWhoseBackupCannotBeMadeIsRefused) {
    ServerProcess server;
    WriteFile(server.DefaultPhraseFile(), "the only copy");
    const fs::path backups = server.DefaultPhraseFile().parent_path() / "Vantor Backup";
    // A folder of that name has to go first, or the file could not be written in its place.
    fs::remove_all(backups);
    WriteFile(backups, "not a folder");
    auto anna = Registered(server, "anna");
    EXPECT_FALSE(Upload(*anna, "new phrases"));
    EXPECT_TRUE(server.WaitForLog("Error making backup: "));
    EXPECT_TRUE(
        server.WaitForLog("Error recieving file: The current phrase file could not be backed up."));
    EXPECT_EQ(ReadFile(server.DefaultPhraseFile()), "the only copy");
    EXPECT_EQ(LeftoverFiles(server.DefaultPhraseFile()), std::vector<std::string>{});
}

// Both uploads send their bytes at the same pace and without a long pause, so the amount per
// interval decides, not silence. With a limit of 300 ms the smaller one is ended and the larger
// one goes through.
TEST(SaveHistoryTest, AnUploadThatTricklesIsEndedAndFreesTheLock) {
    const struct Case {
        const char* what;
        size_t bytesPerStep;
        bool ended;
    } cases[] = {
        {"a trickle of 100 bytes every 50 ms", 100, true},
        {"4 KiB every 50 ms", 4096, false},
    };
    constexpr int kSteps = 24;  // 1.2 s, four of the server's intervals
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerProcess server(WithArguments({"--upload-stall-limit", "300"}));
        WriteFile(server.DefaultPhraseFile(), "old phrases");
        auto anna = Registered(server, "anna");
        auto bob = Registered(server, "bob");
        ASSERT_EQ(anna->TryFileMod().code, 200);
        ASSERT_EQ(anna->Connection().Command("UPDATEFILE").code, 200);
        // 24 steps make 2,400 bytes for the trickle and 98,304 for the other. The full length is
        // announced first, so the server keeps waiting for the rest.
        const std::string content(c.bytesPerStep * kSteps, 't');
        const uint32_t length = htonl(static_cast<uint32_t>(content.size()));
        anna->Connection().SendRaw(std::string(reinterpret_cast<const char*>(&length), 4));
        bool refused = false;
        for (int step = 0; step < kSteps && !refused; ++step) {
            // The server may close the connection while the steps are still being sent, and
            // sending then throws. For the trickle that is the expected end, so the loop just
            // stops.
            try {
                anna->Connection().SendRaw(content.substr(step * c.bytesPerStep, c.bytesPerStep));
            } catch (const std::exception&) {
                refused = true;
            }
            std::this_thread::sleep_for(50ms);
        }
        if (c.ended) {
            EXPECT_TRUE(server.WaitForLog("TCP Server Message: Upload stalled."));
            EXPECT_EQ(anna->Connection().ReadReply().code, 256);
            EXPECT_TRUE(anna->Connection().ServerClosed());
            // anna's client object still exists here, so it is the server's ending of the upload
            // that freed the lock.
            EXPECT_EQ(bob->TryFileMod().code, 200) << "the lock is free";
            EXPECT_EQ(ReadFile(server.DefaultPhraseFile()), "old phrases");
        } else {
            // Starts as true so that EndFileMod has to clear it; a call that left it alone would
            // fail the check.
            bool failed = true;
            EXPECT_EQ(anna->EndFileMod(&failed).code, 200);
            EXPECT_FALSE(failed);
            EXPECT_EQ(ReadFile(server.DefaultPhraseFile()), content);
            EXPECT_EQ(server.ReadLog().find("Upload stalled."), std::string::npos);
        }
        EXPECT_EQ(LeftoverFiles(server.DefaultPhraseFile()), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace vnt::test
