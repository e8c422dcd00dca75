// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>

#include "bench/vntload/HttpResponseHead.h"
#include "bench/vntload/LoadOptions.h"
#include "bench/vntload/LoopbackEndpoint.h"
#include "bench/vntload/ProcessCpu.h"
#include "bench/vntload/ReplyLine.h"
#include "bench/vntload/ServerMemory.h"
#include "bench/vntload/SourceAddresses.h"
#include "bench/vntload/UploadWorkload.h"
#include "bench/vntload/WorkstationClient.h"

namespace vntload {
namespace {

// Runs the generator's parsers and small calculations on fixed inputs with known answers: reply
// lines, HTTP heads, command lines, /proc texts, port ranges and upload framing. Table-driven
// tests name the failing row through SCOPED_TRACE. Malformed protocol or /proc text comes back as
// -1 or an empty optional, whereas bad options and hosts throw std::invalid_argument. The CPU and
// memory tests also read the live figures of the test process itself. The tests share no state, so
// their order does not matter.
TEST(ReplyLineTest, ReadsCodeAndContinuation) {
    struct Case {
        const char* line;
        int code;
        bool continued;
    };
    // A code is exactly three digits followed by the end of the line, a space or a hyphen, and
    // only the hyphen marks a continued reply. Two digits, four digits or a letter among them give
    // -1.
    for (const Case& c : {Case{"204 Ok", 204, false}, Case{"232", 232, false},
                          Case{"400-Unknown Command", 400, true}, Case{"400 PING", 400, false},
                          Case{"20 Ok", -1, false}, Case{"2x4 Ok", -1, false},
                          Case{"2044 Ok", -1, false}, Case{"+PONG", -1, false}}) {
        SCOPED_TRACE(c.line);
        const ReplyLine reply = ReplyLine::Parse(c.line);
        EXPECT_EQ(reply.code, c.code);
        EXPECT_EQ(reply.continued, c.continued);
    }
}

TEST(HttpResponseHeadTest, FindsStatusAndLength) {
    struct Case {
        std::vector<const char*> lines;
        std::optional<int> status;
        std::optional<std::uint64_t> length;
    };
    // The second case needs a header name matched without regard to case and a value trimmed on
    // both sides. In the last one neither the status nor the length can be read, yet the head
    // still has to end at its blank line.
    const std::vector<Case> cases = {
        {{"HTTP/1.1 200 OK", "Server: x", "Content-Length: 1048576", ""}, 200, 1048576},
        {{"HTTP/1.1 404 Not Found", "content-length:  12 ", ""}, 404, 12},
        {{"HTTP/1.1 200 OK", "Transfer-Encoding: chunked", ""}, 200, std::nullopt},
        {{"garbage", "Content-Length: x", ""}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        HttpResponseHead head;
        bool more = true;
        for (const char* line : c.lines) {
            // AddLine returns true while the head is unfinished, so it must still be true before
            // each line and turn false only on the blank one.
            ASSERT_TRUE(more);
            more = head.AddLine(line);
        }
        EXPECT_FALSE(more);
        EXPECT_EQ(head.Status(), c.status);
        EXPECT_EQ(head.ContentLength(), c.length);
    }
}

TEST(LoadOptionsTest, RefusesRunsThatAreUnboundedOrMalformed) {
    // Each row breaks one rule. --threads lacks its value, --upload-every is refused for the line
    // workload although poll accepts it, and 2147483648 is one more than a signed 32-bit integer
    // can hold.
    const std::vector<std::vector<std::string>> bad = {
        {"--port", "1"},         // no workload
        {"--workload", "line"},  // no port
        {"--workload", "dance", "--port", "1"},
        {"--workload", "line", "--port", "1", "--duration", "0"},
        {"--workload", "line", "--port", "1", "--duration", "99999"},
        {"--workload", "line", "--port", "1", "--connections", "0"},
        {"--workload", "line", "--port", "1", "--line", ""},
        {"--workload", "poll", "--self-echo"},
        {"--workload", "http", "--port", "1", "--path", "no-slash"},
        {"--workload", "line", "--port", "1", "--threads"},
        {"--workload", "line", "--port", "1", "--upload-every", "2000"},
        {"--workload", "poll", "--port", "1", "--upload-every", "0"},
        {"--workload", "upload", "--port", "1", "--upload-size", "2147483648"},
        {"--workload", "register", "--port", "1", "--sources", "0"},
        {"--workload", "register", "--port", "1", "--cpu-pid", "x"},
    };
    for (const auto& arguments : bad) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        EXPECT_THROW(LoadOptions::Parse(arguments), std::invalid_argument);
    }
}

TEST(LoadOptionsTest, ReadsAWholeCommandLine) {
    const LoadOptions options = LoadOptions::Parse(
        {"--workload", "line", "--port", "6379", "--connections", "256", "--duration", "2.5",
         "--register", "--line", "FILESTAT", "--expect", "210", "--label", "x"});
    EXPECT_EQ(options.workload, WorkloadKind::Line);
    EXPECT_EQ(options.port, 6379);
    EXPECT_EQ(options.connections, 256);
    EXPECT_DOUBLE_EQ(options.durationSeconds, 2.5);
    EXPECT_TRUE(options.registerFirst);
    // Nothing on this command line names the greeting or the id prefix, so these two expectations
    // cover values that Parse fills in by itself.
    EXPECT_TRUE(options.greeting);
    EXPECT_EQ(options.line, "FILESTAT");
    EXPECT_EQ(options.expect, "210");
    EXPECT_FALSE(options.idPrefix.empty());
}

TEST(LoadOptionsTest, CollectsCpuPidsAndDerivesTheSavingClient) {
    const LoadOptions options = LoadOptions::Parse(
        {"--workload", "poll",         "--port",         "1026", "--connections", "1000",
         "--interval", "100",          "--upload-every", "2000", "--upload-size", "4096",
         "--cpu-pid",  "17",           "--cpu-pid",      "18",   "--id-prefix",   "stall",
         "--label",    "upload-stall", "--server-pid",   "17"});
    // A repeated --cpu-pid adds to the list in the order given instead of replacing the earlier
    // value.
    EXPECT_EQ(options.cpuPids, (std::vector<int>{17, 18}));
    // The derived options describe a single uploading connection: the 2000 ms of --upload-every
    // become its own interval, and its uploadEveryMs is 0, so it asks for no further uploader. The
    // suffix keeps its ids apart from those of the pollers, and the process ids to measure stay
    // with the main run alone.
    const LoadOptions side = options.UploadSide();
    EXPECT_EQ(side.workload, WorkloadKind::Upload);
    EXPECT_EQ(side.connections, 1);
    EXPECT_DOUBLE_EQ(side.intervalMs, 2000);
    EXPECT_DOUBLE_EQ(side.uploadEveryMs, 0);
    EXPECT_EQ(side.uploadBytes, 4096u);
    EXPECT_EQ(side.idPrefix, "stall-upload");
    EXPECT_EQ(side.port, 1026);
    EXPECT_TRUE(side.cpuPids.empty());
    EXPECT_FALSE(side.serverPid.has_value());
}

TEST(ProcessCpuTest, AddsUserAndSystemTicksAfterTheCommandName) {
    struct Case {
        const char* stat;
        std::optional<std::uint64_t> ticks;
    };
    // User and system time are fields 14 and 15 of /proc/PID/stat, so the first row gives 250 + 75
    // = 325. A command name may itself contain spaces and parentheses, as in the second row, so
    // fields can only be counted after the last closing one. The third row ends at field 14 and
    // therefore has no sum.
    const std::vector<Case> cases = {
        {"42 (vntserver) S 1 42 42 0 -1 4194560 120 0 0 0 250 75 0 0 20 0 5 0", 325},
        {"7 (a) b) (c) R 1 7 7 0 -1 0 0 0 0 0 3 4 0 0", 7},
        {"9 (x) S 1 9 9 0 -1 0 0 0 0 0 12", std::nullopt},
        {"no parenthesis 1 2 3", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stat);
        EXPECT_EQ(CpuTicksIn(c.stat), c.ticks);
    }
}

TEST(ProcessCpuTest, ReadsTheCpuTimeOfRunningProcesses) {
    const std::optional<double> before = CpuSeconds({getpid()});
    ASSERT_TRUE(before.has_value());
    // The kernel counts in clock ticks, and a busy machine may give this process few of them:
    // work until the count moves, within a bound far above one tick.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::optional<double> after = before;
    // volatile keeps the compiler from removing a loop whose result is not used.
    volatile std::uint64_t spin = 0;
    while (after == before && std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 1000000; ++i) spin = spin + 1;
        after = CpuSeconds({getpid()});
    }
    ASSERT_TRUE(after.has_value());
    EXPECT_GT(*after, *before);
    // A pid listed twice is counted twice. CPU time never falls, so this later reading is at least
    // double the first one.
    EXPECT_GE(*CpuSeconds({getpid(), getpid()}), 2 * *before);
    EXPECT_EQ(CpuSeconds({}), std::nullopt);
    // One unreadable process voids the whole sum instead of leaving a partial one; 1 << 30 lies
    // above the largest pid Linux hands out.
    EXPECT_EQ(CpuSeconds({getpid(), 1 << 30}), std::nullopt);
}

TEST(SourceAddressesTest, ReadsThePortRangeAndSpreadsOnlyWhenNeeded) {
    // Both ends of the range count: 60999 - 32768 + 1 = 28232. A reversed range is refused.
    EXPECT_EQ(EphemeralPortCount("32768\t60999\n"), 28232);
    EXPECT_EQ(EphemeralPortCount("1024 1024"), 1);
    EXPECT_EQ(EphemeralPortCount("60999 32768"), std::nullopt);
    EXPECT_EQ(EphemeralPortCount("x"), std::nullopt);
    struct Case {
        int connections;
        int ports;
        int addresses;
    };
    // One address serves up to half the port range: 14116 connections are exactly half of 28232
    // and need no spreading, shown as 0, while one more needs 2. 51000 / 14116 is about 3.6, hence
    // 4. With a single port, half would round down to 0, yet each address still takes one
    // connection.
    for (const Case& c : {Case{10000, 28232, 0}, Case{14116, 28232, 0}, Case{14117, 28232, 2},
                          Case{51000, 28232, 4}, Case{5, 1, 5}}) {
        SCOPED_TRACE(c.connections);
        EXPECT_EQ(SourceAddressesNeeded(c.connections, c.ports), c.addresses);
    }
}

TEST(SourceAddressesTest, DealsConnectionsOutOverLoopbackAddressesFromTwoOn) {
    // A count of 0 means no spreading, so the connection gets no source address of its own.
    EXPECT_EQ(SourceAddressOf(5, 0), std::nullopt);
    struct Case {
        int index;
        int count;
        const char* address;
    };
    for (const Case& c : {Case{0, 1, "127.0.0.2"}, Case{0, 4, "127.0.0.2"}, Case{3, 4, "127.0.0.5"},
                          Case{4, 4, "127.0.0.2"}, Case{49999, 250, "127.0.0.251"}}) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(SourceAddressOf(c.index, c.count).has_value());
        EXPECT_EQ(SourceAddressOf(c.index, c.count)->to_string(), c.address);
        EXPECT_TRUE(SourceAddressOf(c.index, c.count)->is_loopback());
    }
}

TEST(UploadPayloadTest, LengthComesFirstMostSignificantByteFirst) {
    struct Case {
        std::uint64_t size;
        std::array<unsigned char, 4> length;
    };
    // 300 is 1 * 256 + 44, and 10485760 is 0xa00000, which puts 0xa0 in the second byte.
    for (const Case& c : {Case{0, {0, 0, 0, 0}}, Case{1, {0, 0, 0, 1}}, Case{300, {0, 0, 1, 44}},
                          Case{10485760, {0, 0xa0, 0, 0}}}) {
        SCOPED_TRACE(c.size);
        const std::string content = UploadWorkload::Content(c.size);
        const std::string payload = WorkstationClient::PayloadOf(content);
        // The prefix states the length of the content alone, without its own 4 bytes.
        ASSERT_EQ(payload.size(), c.size + 4);
        // The cast matters where char is signed: 0xa0 would otherwise compare as a negative
        // number.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<unsigned char>(payload[i]), c.length[i]);
        EXPECT_EQ(payload.substr(4), content);
    }
}

TEST(UploadPayloadTest, ContentIsLinesOfVaryingLetters) {
    const std::string content = UploadWorkload::Content(64 * 1024);
    // Content must be the same on every call, because a saved file is checked by generating the
    // text again.
    EXPECT_EQ(content, UploadWorkload::Content(64 * 1024));
    // 65536 bytes with 1024 line feeds make 64 bytes a line, 63 of them text; the last check
    // compares the text of the first two lines.
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 1024);
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        EXPECT_NE(content.find(letter), std::string::npos) << letter;
    }
    EXPECT_NE(content.substr(0, 63), content.substr(64, 63));
}

TEST(LoopbackEndpointTest, AcceptsOnlyLoopbackAddresses) {
    EXPECT_EQ(LoopbackEndpoint("127.0.0.1", 80).port(), 80);
    EXPECT_NO_THROW(LoopbackEndpoint("127.1.2.3", 80));
    EXPECT_NO_THROW(LoopbackEndpoint("::1", 80));
    EXPECT_NO_THROW(LoopbackEndpoint("localhost", 80));
    for (const char* host : {"10.0.0.1", "192.168.1.1", "8.8.8.8", "0.0.0.0", "example.org"}) {
        SCOPED_TRACE(host);
        EXPECT_THROW(LoopbackEndpoint(host, 80), std::invalid_argument);
    }
}

TEST(ServerMemoryTest, ReadsVmRssInKilobytes) {
    // VmPeak comes first with another number, so the value must be found by its key and not by
    // taking the first size in the text.
    EXPECT_EQ(ResidentKilobytesIn("Name:\tx\nVmPeak:\t 9 kB\nVmRSS:\t   12345 kB\n"), 12345);
    EXPECT_EQ(ResidentKilobytesIn("Name:\tx\n"), std::nullopt);
    EXPECT_TRUE(ResidentKilobytes(getpid()).value_or(0) > 0);
}

}  // namespace
}  // namespace vntload
