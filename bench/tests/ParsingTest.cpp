#include <gtest/gtest.h>

#include <stdexcept>

#include "bench/vntload/HttpResponseHead.h"
#include "bench/vntload/LoadOptions.h"
#include "bench/vntload/LoopbackEndpoint.h"
#include "bench/vntload/ReplyLine.h"
#include "bench/vntload/ServerMemory.h"

namespace vntload {
namespace {

TEST(ReplyLineTest, ReadsCodeAndContinuation) {
    struct Case {
        const char* line;
        int code;
        bool continued;
    };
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
            ASSERT_TRUE(more);
            more = head.AddLine(line);
        }
        EXPECT_FALSE(more);
        EXPECT_EQ(head.Status(), c.status);
        EXPECT_EQ(head.ContentLength(), c.length);
    }
}

TEST(LoadOptionsTest, RefusesRunsThatAreUnboundedOrMalformed) {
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
    EXPECT_TRUE(options.greeting);
    EXPECT_EQ(options.line, "FILESTAT");
    EXPECT_EQ(options.expect, "210");
    EXPECT_FALSE(options.idPrefix.empty());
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
    EXPECT_EQ(ResidentKilobytesIn("Name:\tx\nVmPeak:\t 9 kB\nVmRSS:\t   12345 kB\n"), 12345);
    EXPECT_EQ(ResidentKilobytesIn("Name:\tx\n"), std::nullopt);
    EXPECT_TRUE(ResidentKilobytes(getpid()).value_or(0) > 0);
}

}  // namespace
}  // namespace vntload
