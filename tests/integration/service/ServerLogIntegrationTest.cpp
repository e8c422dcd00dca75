// SPDX-License-Identifier: GPL-3.0-or-later
// The log as an administrator meets it on the real vntserver: log.txt on disk, and standard
// error, which is the journal under systemd.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "common/TempFileBeside.h"
#include "tests/support/ServerTraffic.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> LinesOf(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
        lines.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size()) << "ends with a whole line";
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool AnyContains(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != line.npos; });
}

// A line of log.txt: date, a space, time, ": " and the message (C locale), as in
// "2026-12-19 10:30:00: Service started", or "2026.12.19 10-30-00: ..." after the first backup;
// the time is left out at exactly midnight.
bool IsLogLine(const std::string& line) {
    // 9 a digit, D a date separator, T a time separator.
    const auto shaped = [&line](std::string_view shape) {
        if (line.size() < shape.size()) return false;
        for (size_t i = 0; i < shape.size(); ++i) {
            const char c = line[i];
            const bool fits = shape[i] == '9'   ? std::isdigit(static_cast<unsigned char>(c)) != 0
                              : shape[i] == 'D' ? c == '-' || c == '.'
                              : shape[i] == 'T' ? c == ':' || c == '-'
                                                : c == shape[i];
            if (!fits) return false;
        }
        return true;
    };
    return shaped("9999D99D99 99T99T99: ") || shaped("9999D99D99: ");
}

// A line of the journal's stream: a priority, then the message.
bool IsJournalEntry(const std::string& line) {
    return line.size() >= 3 && line[0] == '<' &&
           std::string_view("3467").find(line[1]) != std::string_view::npos && line[2] == '>';
}

// A workstation that goes away halfway through an upload: "Error recieving file: ..." in the
// log.
void CutAnUploadShort(const ServerProcess& server) {
    {
        auto anna = Registered(server, "anna");
        ASSERT_EQ(anna->TryFileMod().code, 200);
        ASSERT_EQ(anna->Connection().Command("UPDATEFILE").code, 200);
        anna->Connection().SendRaw(std::string("\0\0\x10\0", 4) + "half a phrase file");
    }
    ASSERT_TRUE(server.WaitForLog("Error recieving file: "));
}

TEST(ServerLogIntegrationTest, UnderSystemdTheJournalGetsPrioritiesAndNoTrafficOrTimeStamps) {
    ServerOptions options;
    options.stderrAsJournal = true;
    ServerProcess server(options);
    CutAnUploadShort(server);
    ASSERT_EQ(server.Stop(), 0);

    const std::vector<std::string> journal = LinesOf(server.Stderr(), "\n");
    EXPECT_TRUE(AnyContains(journal, "<3>Error recieving file: "));
    EXPECT_TRUE(Has(journal, "<6>Service started"));
    EXPECT_TRUE(Has(journal, "<6>TCP IN -> UPDATEFILE (127.0.0.1)")) << "who uploads";
    EXPECT_TRUE(Has(journal, "<6>Settings saved"));
    EXPECT_TRUE(Has(journal, "<6>Service stopped"));
    for (const auto& line : journal) {
        EXPECT_TRUE(IsJournalEntry(line)) << line;
        EXPECT_FALSE(line.size() > 3 && IsLogLine(line.substr(3)))
            << "a second time stamp: " << line;
    }
    for (const char* traffic : {"TCP IN -> PASSMODE", "TCP IN -> REGISTER", "TCP CONNECT",
                                "TCP OUT -> OK", "TCP DISCONNECT"}) {
        EXPECT_FALSE(AnyContains(journal, traffic)) << traffic;
    }

    const std::vector<std::string> log = LinesOf(server.ReadLog(), "\r\n");
    for (const auto& line : log) EXPECT_TRUE(IsLogLine(line)) << line;
    EXPECT_TRUE(AnyContains(log, ": TCP IN -> REGISTER (127.0.0.1)")) << "log.txt has it all";
    EXPECT_TRUE(AnyContains(log, ": Error recieving file: "));
}

struct RunOutput {
    std::vector<std::string> standardError, logFile;
};

// A run in which one workstation registers and leaves.
RunOutput RunWithOneWorkstation(const ServerOptions& options) {
    ServerProcess server(options);
    Registered(server, "anna");
    EXPECT_TRUE(server.WaitForLog("TCP DISCONNECT"));
    EXPECT_EQ(server.Stop(), 0);
    return {LinesOf(server.Stderr(), "\n"), LinesOf(server.ReadLog(), "\r\n")};
}

TEST(ServerLogIntegrationTest, TheJournalGetsTrafficTooWhenAskedFor) {
    ServerOptions options = WithArguments({"--journal", "all"});
    options.stderrAsJournal = true;
    const std::vector<std::string> journal = RunWithOneWorkstation(options).standardError;
    EXPECT_TRUE(Has(journal, "<7>TCP IN -> REGISTER (127.0.0.1)"));
    EXPECT_TRUE(Has(journal, "<6>Service started"));
}

// In a terminal, or with a JOURNAL_STREAM that names another file (inherited by a program whose
// standard error went elsewhere), standard error reads as log.txt does, without the traffic.
TEST(ServerLogIntegrationTest, ElsewhereStandardErrorReadsAsTheLogFileWithoutTraffic) {
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{}, std::vector<std::string>{"JOURNAL_STREAM=1:1"}}) {
        SCOPED_TRACE(testing::PrintToString(environment));
        ServerOptions options;
        options.environment = environment;
        const auto [mirrored, log] = RunWithOneWorkstation(options);
        ASSERT_FALSE(mirrored.empty());
        for (const auto& line : mirrored) EXPECT_TRUE(Has(log, line)) << line;
        for (const char* traffic : {"TCP IN -> ", "TCP OUT -> ", "TCP CONNECT", "TCP DISCONNECT"})
            EXPECT_FALSE(AnyContains(mirrored, traffic)) << traffic;
        EXPECT_TRUE(AnyContains(mirrored, ": Service started"));
    }
}

// A busy server appends to log.txt instead of writing it anew for each burst of lines; with a
// small limit it is replaced now and then and stays within half the limit past it.
TEST(ServerLogIntegrationTest, LogFileIsAppendedToAndStaysBounded) {
    struct Case {
        int maxLogSize;  // in 1024 characters
        bool replaced;
    };
    for (const Case c : {Case{128, false}, Case{4, true}}) {
        SCOPED_TRACE(c.maxLogSize);
        ServerProcess server(WithConfig({{"Logging", "MaxLogSize", std::to_string(c.maxLogSize)}}));
        struct stat first {};
        ASSERT_EQ(stat((server.DataDir() / "log.txt").c_str(), &first), 0);
        for (int i = 0; i < 60; ++i) {
            auto client = Registered(server, "user" + std::to_string(i));
            EXPECT_EQ(client->FileStat().code, 210);
        }
        ASSERT_TRUE(server.WaitForLog("TCP IN -> REGISTER"));
        ASSERT_EQ(server.Stop(), 0);
        struct stat last {};
        ASSERT_EQ(stat((server.DataDir() / "log.txt").c_str(), &last), 0);
        EXPECT_EQ(last.st_ino != first.st_ino, c.replaced);
        EXPECT_EQ(last.st_mode & 07777, 0640u);
        EXPECT_LE(last.st_size, std::max(c.maxLogSize * 1024 * 3 / 2, c.maxLogSize * 1024 + 4096));
        const std::vector<std::string> log = LinesOf(server.ReadLog(), "\r\n");
        for (const auto& line : log) EXPECT_TRUE(IsLogLine(line)) << line;
        EXPECT_TRUE(AnyContains(log, ": Service stopped"));
    }
}

TEST(ServerLogIntegrationTest, LogFileIs0640WhateverTheUmask) {
    for (const mode_t mask : {mode_t(0), mode_t(077)}) {
        SCOPED_TRACE(mask);
        const mode_t saved = umask(mask);
        ServerProcess server;
        umask(saved);
        struct stat info {};
        ASSERT_EQ(stat((server.DataDir() / "log.txt").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
}

// kill -9 in the middle of a busy minute, then a new start on the same folder: log.txt holds
// whole lines of the new run, and nothing of a replacement is left beside it.
TEST(ServerLogIntegrationTest, AStartAfterAKillLeavesWholeLinesAndNoTemporaryFile) {
    TempFolder folders;
    ServerOptions options;
    options.dataDir = folders.Path() / "data";
    options.documentsDir = folders.Path() / "documents";
    options.config = {{"Logging", "MaxLogSize", "2"}};  // replaced every few connections
    const fs::path leftover =
        options.dataDir / (".log.txt." + std::string(kLogTempKind) + "-999999-0");
    {
        ServerProcess server(options);
        for (int i = 0; i < 30; ++i) Registered(server, "user" + std::to_string(i));
        server.Signal(SIGKILL);
        server.WaitExit();
    }
    std::ofstream(leftover) << "a replacement cut off by a kill, half a li";
    ServerProcess server(options);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(server.WaitForLog("Left-over temporary file removed: " + leftover.string()));
    ASSERT_EQ(server.Stop(), 0);
    for (const auto& entry : fs::directory_iterator(options.dataDir)) {
        EXPECT_EQ(entry.path().filename().string().find(".log.txt."), std::string::npos)
            << entry.path();
    }
    const std::vector<std::string> log = LinesOf(server.ReadLog(), "\r\n");
    ASSERT_FALSE(log.empty());
    EXPECT_FALSE(AnyContains(log, "TCP IN -> REGISTER")) << "the new run's log starts afresh";
    for (const auto& line : log) EXPECT_TRUE(IsLogLine(line)) << line;
}

}  // namespace
}  // namespace vnt::test
