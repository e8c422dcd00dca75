// SPDX-License-Identifier: GPL-3.0-or-later
// vntload against the real vntserver on loopback: the runs bench/run.sh makes, small.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "bench/vntload/LoadRunner.h"
#include "bench/vntload/LoopbackEndpoint.h"
#include "bench/vntload/UploadWorkload.h"
#include "bench/vntload/WorkloadFactory.h"
#include "tests/support/ServerProcess.h"

namespace vntload {
namespace {

namespace fs = std::filesystem;

// Runs the generator once against a live server and returns its result. The port is appended here,
// so callers leave it out and must pass complete option and value pairs. The workload is handed
// over by reference and stays alive in this function until Run returns.
RunResult RunAgainst(const vnt::test::ServerProcess& server, std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--port", std::to_string(server.TcpPort())});
    const LoadOptions options = LoadOptions::Parse(arguments);
    const auto workload = MakeWorkload(options);
    return LoadRunner(options, *workload, LoopbackEndpoint("127.0.0.1", server.TcpPort())).Run();
}

// Reads to the end of the stream without asking for the size, which also suits /proc files, whose
// reported size is 0. A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::uint64_t Occurrences(const std::string& text, const std::string& part) {
    std::uint64_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(ServerRunTest, PollersRunWhileAClientSavesAndEverySaveIsStoredWithItsBackup) {
    vnt::test::ServerOptions withBackups;
    withBackups.config = {{"File", "DoBackup", "1"}};
    vnt::test::ServerProcess server(withBackups);
    constexpr std::uint64_t kSize = 65536;
    const RunResult result = RunAgainst(
        server, {"--workload", "poll", "--connections", "4", "--interval", "20", "--upload-every",
                 "150", "--upload-size", std::to_string(kSize), "--duration", "1", "--warmup",
                 "0.1", "--cpu-pid", std::to_string(server.Pid()), "--id-prefix", "stall"});
    EXPECT_EQ(result.totals.established, 4u);
    // Four pollers at 20 ms could reach about 200 requests in the second, and a save every 150 ms
    // about 6. The lower bounds of 20 and 4 leave room for a slow machine.
    EXPECT_GT(result.totals.requests, 20u);
    EXPECT_EQ(result.totals.failedLoop, 0u) << result.totals.firstError;
    ASSERT_TRUE(result.uploads.has_value());
    const WorkerStats& uploads = *result.uploads;
    EXPECT_EQ(uploads.failedLoop + uploads.failedSetup, 0u) << uploads.firstError;
    EXPECT_GE(uploads.requests, 4u);
    EXPECT_EQ(uploads.latency.Count(), uploads.requests);
    // Only the file content counts as uploaded bytes, not the length prefix sent ahead of it.
    EXPECT_EQ(uploads.bytes, uploads.requests * kSize);
    ASSERT_TRUE(result.serverCpuSeconds.has_value());
    EXPECT_GE(*result.serverCpuSeconds, 0.0);
    // Every save sends the same content, so the stored file can be compared however many saves
    // took place.
    EXPECT_EQ(ReadFile(server.DefaultPhraseFile()), UploadWorkload::Content(kSize));
    const fs::path backups = server.DefaultPhraseFile().parent_path() / "Vantor Backup";
    ASSERT_TRUE(fs::is_directory(backups));
    EXPECT_FALSE(fs::is_empty(backups));
    // The log covers the server's whole life, warm-up included, so it may hold more saves than the
    // run counted but never fewer.
    EXPECT_GE(Occurrences(server.ReadLog(), "TCP IN -> UPDATEFILE (127.0.0.1)"), uploads.requests);
}

TEST(ServerRunTest, RegistersClientsFromSeveralLoopbackAddresses) {
    vnt::test::ServerProcess server;
    const RunResult result = RunAgainst(
        server, {"--workload", "register", "--connections", "6", "--sources", "3", "--hold", "0",
                 "--settle", "0", "--server-pid", std::to_string(server.Pid())});
    EXPECT_EQ(result.totals.established, 6u) << result.totals.firstError;
    EXPECT_TRUE(result.rssAfterKb.has_value());
    for (const char* address : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(server.WaitForLog(std::string("TCP CONNECT (") + address + ")"));
    }
    // No client may have fallen back to the default source address, which would appear in the log
    // as 127.0.0.1.
    EXPECT_EQ(server.ReadLog().find("TCP CONNECT (127.0.0.1)"), std::string::npos);
}

// The soft and hard "Max open files" of a process, as /proc/PID/limits shows them.
std::pair<std::string, std::string> OpenFileLimits(pid_t pid) {
    std::istringstream limits(ReadFile("/proc/" + std::to_string(pid) + "/limits"));
    for (std::string line; std::getline(limits, line);) {
        if (!line.starts_with("Max open files")) continue;
        // The limit's name contains spaces, so it is cut off before the rest is split into fields.
        std::istringstream fields(line.substr(std::string_view("Max open files").size()));
        std::string soft, hard;
        fields >> soft >> hard;
        return {soft, hard};
    }
    // A missing line or an unreadable process gives two empty strings, which match no expected
    // limit.
    return {};
}

// The scale run needs a descriptor per client: the server takes its hard limit however low the
// soft limit it was started with.
TEST(ServerRunTest, TheServerRaisesItsOpenFileLimitToTheHardLimit) {
    constexpr rlim_t kLowered = 256;
    rlimit own{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
    // With a hard limit of 256 or less there is no gap between the limits for the server to close.
    if (own.rlim_max <= kLowered) GTEST_SKIP() << "the hard limit leaves nothing to raise";
    rlimit lowered = own;
    lowered.rlim_cur = kLowered;
    // A child process inherits the limits in force when it starts, so the soft limit has to be
    // lowered before the server is created.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    vnt::test::ServerProcess server;
    // The server now has its own copy of the limits, so restoring them here does not affect it and
    // spares the rest of this process the low limit.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &own), 0);
    const auto [soft, hard] = OpenFileLimits(server.Pid());
    // /proc writes an infinite limit as the word unlimited rather than as a number.
    const std::string expected =
        own.rlim_max == RLIM_INFINITY ? "unlimited" : std::to_string(own.rlim_max);
    EXPECT_EQ(hard, expected);
    EXPECT_EQ(soft, expected);
}

}  // namespace
}  // namespace vntload
