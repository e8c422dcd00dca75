// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "bench/vntload/EchoServer.h"
#include "bench/vntload/LoadRunner.h"
#include "bench/vntload/WorkloadFactory.h"
#include "tests/support/TempFolder.h"

namespace vntload {
namespace {

// The whole generator against its own echo server: a request budget is honoured exactly and
// every connection is set up and counted.
TEST(LoadRunnerTest, StopsAtTheRequestBudgetAgainstTheEchoServer) {
    struct Case {
        int connections;
        int threads;
        std::uint64_t requests;
    };
    // 500 requests do not divide evenly among 8 connections, so the second case only passes if the
    // budget is kept as a total across connections and threads.
    for (const Case& c : {Case{1, 1, 50}, Case{8, 2, 500}}) {
        SCOPED_TRACE(c.connections);
        EchoServer echo(1);
        // --self-echo stands in for --port, which a line workload otherwise requires. The 30
        // seconds are only a ceiling: measuredSeconds staying below it shows that the budget ended
        // the run.
        const LoadOptions options = LoadOptions::Parse(
            {"--workload", "line", "--self-echo", "--line", "hello", "--expect", "hello",
             "--connections", std::to_string(c.connections), "--threads", std::to_string(c.threads),
             "--requests", std::to_string(c.requests), "--warmup", "0", "--duration", "30"});
        const auto workload = MakeWorkload(options);
        const RunResult result = LoadRunner(options, *workload, echo.Endpoint()).Run();
        EXPECT_EQ(result.totals.established, static_cast<std::uint64_t>(c.connections));
        EXPECT_EQ(result.totals.requests, c.requests);
        EXPECT_EQ(result.totals.latency.Count(), c.requests);
        EXPECT_EQ(result.totals.failedLoop, 0u);
        EXPECT_LT(result.measuredSeconds, 30.0);
    }
}

// The ready file of a looping run marks the opening of the measured window, so it exists once
// the run has measured; the idle workload only holds its connections open.
TEST(LoadRunnerTest, WritesTheReadyFileAndHoldsIdleConnections) {
    const vnt::test::TempFolder folder;
    struct Case {
        const char* workload;
        int connections;
        std::uint64_t requests;
    };
    // A request count of 0 means the case passes no --requests at all, and the idle run must then
    // report no requests.
    for (const Case& c : {Case{"line", 2, 40}, Case{"idle", 5, 0}}) {
        SCOPED_TRACE(c.workload);
        // Each case has its own file name in the shared folder, so the idle run cannot pass on the
        // file left by the line run.
        const std::filesystem::path ready = folder / (std::string(c.workload) + ".ready");
        EchoServer echo(1);
        // The zero waits keep the test short; the idle case has no request budget that could end
        // it, so it relies on --hold 0 to finish.
        std::vector<std::string> arguments = {
            "--workload",    c.workload,
            "--port",        std::to_string(echo.Endpoint().port()),
            "--connections", std::to_string(c.connections),
            "--warmup",      "0",
            "--settle",      "0",
            "--hold",        "0",
            "--ready-file",  ready.string()};
        if (c.requests)
            arguments.insert(arguments.end(), {"--requests", std::to_string(c.requests)});
        const LoadOptions options = LoadOptions::Parse(arguments);
        const auto workload = MakeWorkload(options);
        const RunResult result = LoadRunner(options, *workload, echo.Endpoint()).Run();
        EXPECT_EQ(result.totals.established, static_cast<std::uint64_t>(c.connections));
        EXPECT_EQ(result.totals.requests, c.requests);
        // Adding the two counters checks both at once, since unsigned counts cannot cancel each
        // other out.
        EXPECT_EQ(result.totals.failedSetup + result.totals.failedLoop, 0u);
        EXPECT_TRUE(std::filesystem::exists(ready));
    }
}

TEST(LoadRunnerTest, CountsARefusedConnection) {
    // The port is taken from a live server whose scope ends before the run, which gives a valid
    // port number that nobody is expected to listen on any more.
    asio::ip::tcp::endpoint closed;
    {
        EchoServer echo(1);
        closed = echo.Endpoint();
    }
    // No --connections is given, so the one refusal expected below also pins the default of a
    // single connection and shows that it is counted once.
    const LoadOptions options =
        LoadOptions::Parse({"--workload", "line", "--port", std::to_string(closed.port()),
                            "--duration", "0.1", "--warmup", "0"});
    const auto workload = MakeWorkload(options);
    const RunResult result = LoadRunner(options, *workload, closed).Run();
    EXPECT_EQ(result.totals.refused, 1u);
    EXPECT_EQ(result.totals.established, 0u);
}

}  // namespace
}  // namespace vntload
