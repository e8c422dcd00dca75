// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "common/TempFileBeside.h"
#include "server/service/DateTimeFormat.h"
#include "server/service/ServerLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

using test::ReadFile;

// These tests write lines to a log and compare what it holds in memory with what a flush puts into
// log.txt. Lines go to memory first, where the size limit drops the oldest; Flush then appends to
// the file or replaces it with the lines held. So a test must flush before it looks at the file,
// while Lines() can be read straight away. The time comes from a fake clock, and the message
// helper cuts the stamp off where it doesn't matter.
class ServerLogTest : public ::testing::Test {
  protected:
    test::TempFolder folder;
    test::FakeClock clock;
    ServerLog log{clock, [this] { return folder.Path(); }, {JournalMirror::Scope::None}};
    std::filesystem::path file = folder.Path() / "log.txt";
};

// Message part of each line (after the time stamp's ": ").
std::vector<std::string> Messages(const ServerLog& log) {
    std::vector<std::string> messages;
    for (const auto& line : log.Lines()) messages.push_back(line.substr(line.find(": ") + 2));
    return messages;
}

TEST_F(ServerLogTest, LinesBeforeFileLoggingReachTheFileWithTheNextLine) {
    log.WriteLog("first");
    log.Flush();
    // Writing to a file is off at the start, so even a flush creates nothing; the line waits in
    // memory until the file is switched on.
    EXPECT_FALSE(std::filesystem::exists(file));
    log.SetLogToFile(true);
    log.WriteLog("second");
    log.Flush();
    const std::string content = ReadFile(file);
    EXPECT_NE(content.find(": first\r\n"), std::string::npos);
    EXPECT_NE(content.find(": second\r\n"), std::string::npos);
}

TEST_F(ServerLogTest, SizeLimitDropsOldestLinesAndKeepsAnOverlongLineWhole) {
    log.SetMaxLogSize(1);  // 1024 characters
    for (int i = 0; i < 100; ++i) log.WriteLog("line " + std::to_string(i) + std::string(20, 'x'));
    size_t total = 0;
    // The limit counts the two characters of the line end, "\r\n", with every line.
    for (const auto& line : log.Lines()) total += line.size() + 2;
    EXPECT_LE(total, 1024u);
    EXPECT_EQ(Messages(log).back(), "line 99" + std::string(20, 'x'));

    // Longer than the whole limit by itself. Every older line goes, but the newest is neither cut
    // nor dropped, so the log may exceed its limit by one line.
    log.WriteLog(std::string(3000, 'L'));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(Messages(log).front(), std::string(3000, 'L'));
}

TEST_F(ServerLogTest, AFollowerGetsTheLinesAfterThoseItHasSeenAndAllWhenItsAreGone) {
    log.SetMaxLogSize(1);  // 1024 characters: the oldest of the 100 lines drop off
    for (int i = 1; i <= 100; ++i) log.WriteLog("line " + std::to_string(i) + std::string(20, 'x'));
    const std::vector<std::string> held = log.Lines();
    ASSERT_LT(held.size(), 100u);
    const uint64_t dropped = 100 - held.size();
    struct Case {
        const char* name;
        // Number of the last line the follower has, counted from the start of the run; 0 means
        // none.
        uint64_t seen;
        size_t expected;  // how many of the newest held lines come
    } cases[] = {
        {"nothing seen", 0, held.size()},
        {"all seen", 100, 0},
        {"all but two seen", 98, 2},
        {"up to the oldest held", dropped, held.size()},
        {"up to a line that has dropped off", dropped - 1, held.size()},
        {"more than this run wrote", 101, held.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ServerLog::Tail tail = log.LinesAfter(c.seen);
        EXPECT_EQ(tail.written, 100u);
        EXPECT_EQ(tail.lines,
                  std::vector<std::string>(held.end() - static_cast<long>(c.expected), held.end()));
    }
    log.WriteLog("one more");
    const ServerLog::Tail next = log.LinesAfter(100);
    EXPECT_EQ(next.written, 101u);
    ASSERT_EQ(next.lines.size(), 1u);
    EXPECT_NE(next.lines[0].find(": one more"), std::string::npos);
}

TEST_F(ServerLogTest, ZeroOrNegativeLimitKeepsOnlyTheNewestLine) {
    // The log isn't cleared between the rounds, so the second one also has to drop the "b" left by
    // the first.
    for (int limit : {0, -5}) {
        SCOPED_TRACE(limit);
        log.SetMaxLogSize(limit);
        log.WriteLog("a");
        log.WriteLog("b");
        EXPECT_EQ(Messages(log), std::vector<std::string>{"b"});
    }
}

TEST_F(ServerLogTest, HugeLimitDoesNotLoseLines) {
    log.SetMaxLogSize(2097152);  // its byte count no longer fits 32 bits
    log.WriteLog("kept");
    log.WriteLog("also kept");
    // The limit is 2,097,152 * 1,024 = 2,147,483,648, one more than a signed 32-bit number holds.
    // Wrapped to a negative value it would act like the limits of the test above and leave only
    // "also kept".
    EXPECT_EQ(Messages(log), (std::vector<std::string>{"kept", "also kept"}));
}

TEST_F(ServerLogTest, SwitchingLoggingOffDeletesTheFileAndOnAgainRewritesOldLines) {
    log.SetLogToFile(true);
    log.WriteLog("before");
    log.Flush();
    ASSERT_TRUE(std::filesystem::exists(file));

    log.SetDoLog(false);
    log.WriteLog("dropped");
    // With logging off this flush leaves no file behind. The lines already in memory stay, but
    // those written meanwhile are not kept, so they can't turn up in the file later.
    log.Flush();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(Messages(log), std::vector<std::string>{"before"});

    log.SetDoLog(true);
    log.WriteLog("after");
    log.Flush();
    const std::string content = ReadFile(file);
    EXPECT_NE(content.find(": before\r\n"), std::string::npos);
    EXPECT_NE(content.find(": after\r\n"), std::string::npos);
    EXPECT_EQ(content.find("dropped"), std::string::npos);
}

std::vector<std::string> SplitLines(const std::string& content) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Each step takes the text up to the next "\r\n" and goes on behind it. After the loop start
    // lies behind the last line end, so it equals the size only when no cut-off line follows; an
    // empty file gives no lines.
    for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(content.substr(start, end - start));
    EXPECT_EQ(start, content.size()) << "the file ends with a whole line";
    return lines;
}

// Tells an append from a replacement: appending keeps the inode, while a new file renamed over the
// old one brings its own. Gives 0 when the file can't be read.
ino_t InodeOf(const std::filesystem::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A busy server appends; the file is replaced by the lines in memory only when it has grown
// half the limit past it, and always holds every line the log holds.
TEST_F(ServerLogTest, LinesAreAppendedAndTheFileIsReplacedOnlyPastItsBound) {
    log.SetMaxLogSize(8);  // 8,192 characters; the file may grow to 12,288
    log.SetLogToFile(true);
    ino_t inode = 0;
    int replacements = 0;
    size_t written = 0;
    for (int i = 0; i < 600; ++i) {
        const std::string message = "line " + std::to_string(i) + " " + std::string(70, 'x');
        log.WriteLog(message);
        written += message.size();
        // Flushes after every fifth line, so each flush has several new lines to append and the
        // file is checked 120 times.
        if (i % 5 != 4) continue;
        log.Flush();
        const std::string content = ReadFile(file);
        ASSERT_LE(content.size(), 12288u);
        const std::vector<std::string> inFile = SplitLines(content);
        const std::vector<std::string> inMemory = log.Lines();
        ASSERT_GE(inFile.size(), inMemory.size());
        // The file may still hold older lines that memory has dropped, so only its end is
        // compared. The size check before this keeps the iterator from running off the front.
        ASSERT_TRUE(std::equal(inMemory.begin(), inMemory.end(),
                               inFile.end() - static_cast<long>(inMemory.size())))
            << "the file ends with the lines in memory";
        // The inode starts at 0, so the creation of the file counts as the first replacement.
        if (InodeOf(file) != inode) {
            ++replacements;
            inode = InodeOf(file);
            EXPECT_EQ(inFile, inMemory) << "a replacement holds the lines in memory";
        }
    }
    EXPECT_GE(replacements, 5);
    // The messages add up to 47,290 characters, and 47,290 / 4,096 gives 11, so at most 12
    // replacements are accepted. A log that rewrote its file at every flush would reach 120.
    EXPECT_LE(replacements, static_cast<int>(written / 4096) + 1);
}

TEST_F(ServerLogTest, AFileRemovedBehindTheLogsBackIsWrittenWholeWithTheNextLine) {
    log.SetLogToFile(true);
    log.WriteLog("one");
    log.Flush();
    // The log isn't told of this. Appending only "two" would leave a file without "one", so the
    // next flush has to notice the missing file and write both lines.
    std::filesystem::remove(file);
    log.WriteLog("two");
    log.Flush();
    const std::vector<std::string> inFile = SplitLines(ReadFile(file));
    EXPECT_EQ(inFile, log.Lines());
    EXPECT_EQ(inFile.size(), 2u);
}

TEST_F(ServerLogTest, TheFirstFileOfARunReplacesTheOldOneWithMode0640) {
    std::ofstream(file) << "a line of the previous run\r\n";
    std::filesystem::permissions(file, std::filesystem::perms::all);
    // With no mask, the mode of the new file is just what the log asks for; a usual mask could
    // hide bits that are too wide. The mask holds for the whole process and is put back after the
    // flush.
    const mode_t saved = umask(0);
    log.SetLogToFile(true);
    log.WriteLog("first of this run");
    log.Flush();
    umask(saved);
    EXPECT_EQ(Messages(log), std::vector<std::string>{"first of this run"});
    EXPECT_EQ(SplitLines(ReadFile(file)), log.Lines());
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
}

TEST_F(ServerLogTest, StartingTheFileRemovesWhatAKilledRunLeftOfAReplacement) {
    // Must follow the naming of temporary files beside log.txt, a leading dot, the file's name,
    // the kind and two numbers, or the log won't take it for its own.
    const auto left = folder.Path() / (".log.txt." + std::string(kLogTempKind) + "-4242-7");
    std::ofstream(left) << "half a li";
    log.SetLogToFile(true);
    log.Flush();
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_EQ(Messages(log),
              std::vector<std::string>{"Left-over temporary file removed: " + left.string()});
}

TEST_F(ServerLogTest, TimeStampsFollowTheClockAndTheFirstBackupsSeparators) {
    // The layout is shared by the whole process, so it is put back after the loop, before the
    // checks, to leave other tests unaffected.
    const DateTimeLayout saved = ProcessDateTimeLayout();
    SetProcessDateTimeLayout({});  // as before any backup
    using namespace std::chrono_literals;
    const auto start = clock.now;
    std::vector<std::string> expected;
    for (const std::chrono::milliseconds step : {0ms, 1ms, 999ms, 1000ms, 3600000ms}) {
        clock.now = start + step;
        // Switched just before the fourth line is written. A log that reused a stamp formatted
        // earlier would still show the old separators here.
        if (step == 1000ms) UseBackupSeparators();
        log.WriteLog("at " + std::to_string(step.count()));
        // Built inside the loop because the layout changes on the way: the first three lines must
        // keep the look they had when written.
        expected.push_back(FormatDateTime(clock.now, ProcessDateTimeLayout()) + ": at " +
                           std::to_string(step.count()));
    }
    SetProcessDateTimeLayout(saved);
    EXPECT_EQ(log.Lines(), expected);
    // The ": at" follows the two digits of the seconds, so three characters before it stands the
    // separator between minutes and seconds.
    const auto timeSeparator = [](const std::string& line) { return line[line.find(": at") - 3]; };
    EXPECT_EQ(timeSeparator(expected[2]), ':');
    EXPECT_EQ(timeSeparator(expected[3]), '-');
}

}  // namespace
}  // namespace vnt
