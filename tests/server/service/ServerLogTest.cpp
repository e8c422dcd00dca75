#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "server/service/ServerLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

using test::ReadFile;

class ServerLogTest : public ::testing::Test {
  protected:
    test::TempFolder folder;
    test::FakeClock clock;
    ServerLog log{clock, [this] { return folder.Path(); }, false};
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
    for (const auto& line : log.Lines()) total += line.size() + 2;
    EXPECT_LE(total, 1024u);
    EXPECT_EQ(Messages(log).back(), "line 99" + std::string(20, 'x'));

    log.WriteLog(std::string(3000, 'L'));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(Messages(log).front(), std::string(3000, 'L'));
}

TEST_F(ServerLogTest, ZeroOrNegativeLimitKeepsOnlyTheNewestLine) {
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
    EXPECT_EQ(Messages(log), (std::vector<std::string>{"kept", "also kept"}));
}

TEST_F(ServerLogTest, SwitchingLoggingOffDeletesTheFileAndOnAgainRewritesOldLines) {
    log.SetLogToFile(true);
    log.WriteLog("before");
    log.Flush();
    ASSERT_TRUE(std::filesystem::exists(file));

    log.SetDoLog(false);
    log.WriteLog("dropped");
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

}  // namespace
}  // namespace vnt
