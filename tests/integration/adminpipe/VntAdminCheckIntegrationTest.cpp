// SPDX-License-Identifier: GPL-3.0-or-later
// vntadmin check against the real vntserver: each state it reports, with its status line and
// exit code.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "tests/integration/adminpipe/AdminJsonFixture.h"
#include "tests/integration/adminpipe/AdminLink.h"

namespace vnt::test {
namespace {

using namespace std::chrono_literals;

// Each test starts its own server process, brings it into a state, runs vntadmin check as a child
// process and compares the exit code and the printed line. Check builds the command line and
// ExpectLine judges the result, so a test mostly sets up a state and names the words it expects.
// State builds up within a test, so the order of its checks matters.
constexpr int kOk = 0, kWarning = 1, kCritical = 2, kUnknown = 3;

ProgramResult Check(const std::filesystem::path& pipe, std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {VNTADMIN_PATH, "--pipe", pipe.string(), "check"});
    return RunProgram(arguments);
}

void ExpectLine(const ProgramResult& result, int code, const std::string& start,
                const std::string& part) {
    EXPECT_EQ(result.exitCode, code) << result.out;
    EXPECT_TRUE(result.out.starts_with(start)) << result.out;
    EXPECT_NE(result.out.find(part), std::string::npos) << result.out;
    // The first line break must be the last character. Empty output would pass this comparison,
    // since both sides become npos, and is caught by the check of the start instead.
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one line";
}

TEST(VntAdminCheckTest, AHealthyServerIsOkWithPerformanceData) {
    ServerProcess server;
    auto anna = Workstation(server, "anna");
    ExpectLine(Check(server.PipePath()), kOk, "VANTOR OK - ",
               "| clients=1;;;0 connected=1;;;0 blocked=0;;;0 lock_age=0s;3600;;0");
}

TEST(VntAdminCheckTest, AStoppedOrUnboundTcpServerIsCritical) {
    ServerProcess server;
    ASSERT_EQ(RunProgram({VNTADMIN_PATH, "--pipe", server.PipePath().string(), "stop"}).exitCode,
              0);
    ExpectLine(Check(server.PipePath()), kCritical, "VANTOR CRITICAL - ", "TCP server not running");

    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero here, so bind lets the kernel pick a free one and getsockname reads it
    // back for the server's configuration.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    ServerOptions options;
    options.config = {{"Network", "Port", port}};
    // The taken socket must stay open until the check has run, or this server could bind the port
    // and report OK.
    ServerProcess blocked(options);
    ExpectLine(Check(blocked.PipePath()), kCritical, "VANTOR CRITICAL - ",
               "TCP port " + port + " not listening");
    ::close(taken);
}

TEST(VntAdminCheckTest, AReadOnlyPhraseFileIsCritical) {
    ServerProcess server;
    std::ofstream(server.DefaultPhraseFile()) << "v1";
    std::filesystem::permissions(server.DefaultPhraseFile(), std::filesystem::perms(0444));
    Workstation(server, "anna")->FileStat();  // the server looks at the file again
    ExpectLine(Check(server.PipePath()), kCritical, "VANTOR CRITICAL - ",
               "phrase file read-only or unreadable");
}

TEST(VntAdminCheckTest, AnEditLockHeldTooLongWarnsThenIsCritical) {
    ServerProcess server;
    auto anna = Workstation(server, "anna");
    ASSERT_EQ(anna->TryFileMod().code, 200);
    ExpectLine(Check(server.PipePath(), {"--lock-warning", "60"}), kOk, "VANTOR OK - ",
               "lock_age=");
    // The sleep takes the lock's age past the one second limit used below; the 60 second limit
    // above was still far off.
    std::this_thread::sleep_for(1100ms);
    ExpectLine(Check(server.PipePath(), {"--lock-warning", "1"}), kWarning, "VANTOR WARNING - ",
               "edit lock held by WG\\PC1\\anna for ");
    // With both limits reached, critical wins over warning. The tail reads
    // warning;critical;minimum, so 1 and 1 give ;1;1;0, while the healthy server above shows 3600
    // and an empty critical limit.
    ExpectLine(Check(server.PipePath(), {"--lock-warning", "1", "--lock-critical", "1"}), kCritical,
               "VANTOR CRITICAL - ", ";1;1;0");
}

TEST(VntAdminCheckTest, WhatCannotBeAskedIsUnknownAndNoServerIsCritical) {
    ServerProcess server;
    ExpectLine(Check(server.PipePath().string() + ".none"), kCritical, "VANTOR CRITICAL - ",
               "no server listens");
    ExpectLine(Check(server.PipePath(), {"--lock-warning", "soon"}), kUnknown, "VANTOR UNKNOWN - ",
               "--lock-warning");
    // The open manager connection makes the server refuse vntadmin, so it comes last and must live
    // until the check is done.
    auto manager = ConnectManager(server.PipePath());
    ExpectLine(Check(server.PipePath()), kUnknown, "VANTOR UNKNOWN - ", "manager");
}

}  // namespace
}  // namespace vnt::test
