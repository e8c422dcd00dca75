// SPDX-License-Identifier: GPL-3.0-or-later
// The pipe bridge between a byte stream (here a pair of pipes) and the admin socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <string>

#include "adminsocket/AdminError.h"
#include "adminsocket/FdIo.h"
#include "server/adminpipe/AdminPipeServer.h"
#include "server/pipebridge/PipeBridge.h"
#include "tests/server/adminpipe/ServiceHarness.h"
#include "tests/support/LoopThread.h"
#include "tests/support/OwnedPipe.h"
#include "tests/support/PipeTestFrames.h"
#include "tests/support/RawManager.h"

namespace vnt {
namespace {

using namespace std::chrono_literals;
using test::HandBuiltFrame;
using test::ManagerMessage;

using Pipe = test::OwnedPipe;

// Everything the bridge wrote until `expected` bytes arrived or nothing came for a while.
std::string ReadOutput(int fd, size_t expected) {
    // The loop ends at `expected` bytes, after five quiet seconds, or at end of file or a read
    // error. One read may take more than is still expected, so surplus output is returned too and
    // fails the comparison.
    std::string out;
    char buffer[4096];
    while (out.size() < expected && WaitReadable(fd, 5s)) {
        ssize_t length = ::read(fd, buffer, sizeof buffer);
        if (length <= 0) break;
        out.append(buffer, static_cast<size_t>(length));
    }
    return out;
}

// The server works on the harness's loop, the bridge runs in a thread of its own, and the test
// plays the manager on the far ends of the two pipes.
class PipeBridgeTest : public ::testing::Test {
  protected:
    PipeBridgeTest() {
        // Both starts run on the test's thread, before the loop is handed to LoopThread.
        harness.Start();
        server.Start();
        loop = std::make_unique<test::LoopThread>(harness.Loop());
    }
    ~PipeBridgeTest() override {
        // Stop goes through the loop's thread, as the server is in use there. Members are then
        // destroyed in reverse order, so LoopThread goes before the server and the harness it
        // serves.
        loop->Run([this] { server.Stop(); });
    }
    std::future<int> RunBridge() {
        // With the default policy the call could be deferred, and wait_for would then never report
        // ready. The future also waits for the thread when destroyed, so the lambda cannot outlive
        // the fixture it captures.
        return std::async(std::launch::async, [this] {
            return RunPipeBridge(socketPath, toBridge.read.Get(), fromBridge.write.Get());
        });
    }

    test::ServiceHarness harness;
    // Must stay between harness, whose folder it uses, and server, which is built from it.
    std::filesystem::path socketPath = harness.Root() / "VantorPipe";
    AdminPipeServer server{harness.Service(), socketPath, "vantor"};
    std::unique_ptr<test::LoopThread> loop;
    Pipe toBridge, fromBridge;
};

TEST_F(PipeBridgeTest, RelaysTheHandshakeLineAndFramesBothWays) {
    std::future<int> bridge = RunBridge();
    // Two messages in one write, the second split from the third across writes.
    const std::string stream = ManagerMessage(HandBuiltFrame("getport")) +
                               ManagerMessage(HandBuiltFrame("getfilemode")) +
                               ManagerMessage(HandBuiltFrame("getdolog"));
    ASSERT_TRUE(WriteAll(toBridge.write.Get(), stream.substr(0, stream.size() - 7)));
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(WriteAll(toBridge.write.Get(), stream.substr(stream.size() - 7)));

    const std::string expected = "VNTPIPE 1 OK\n" + HandBuiltFrame("getport:1026") +
                                 HandBuiltFrame("getfilemode:0") + HandBuiltFrame("getdolog:1");
    EXPECT_EQ(ReadOutput(fromBridge.read.Get(), expected.size()), expected);

    toBridge.write.Reset();  // the manager ends the stream
    ASSERT_EQ(bridge.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(bridge.get(), 0);
}

TEST_F(PipeBridgeTest, TheServerEndingTheConnectionEndsTheBridge) {
    std::future<int> bridge = RunBridge();
    // The write end of toBridge stays open here, so the end of the manager's input cannot be what
    // ends the bridge.
    ASSERT_TRUE(WriteAll(toBridge.write.Get(), ManagerMessage(test::FrameWithDamagedTrailer("x"))));
    ASSERT_EQ(bridge.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(bridge.get(), 0);
    // Asking for 100 bytes, more than the line holds, makes the read go on past it, so a reply
    // after the handshake would show.
    EXPECT_EQ(ReadOutput(fromBridge.read.Get(), 100), "VNTPIPE 1 OK\n");
}

TEST_F(PipeBridgeTest, ABusyServerIsPassedOnAndEndsTheBridgeWithItsCode) {
    test::RawManager first(socketPath);
    // Reading the greeting first makes sure this manager holds the connection before the bridge
    // tries to get one.
    ASSERT_EQ(first.Next(), "VNTPIPE 1 OK");
    std::future<int> bridge = RunBridge();
    ASSERT_EQ(bridge.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(bridge.get(), ExitCodeOf(AdminFailure::Busy));
    EXPECT_EQ(ReadOutput(fromBridge.read.Get(), 100), "VNTPIPE 1 BUSY\n");
}

TEST_F(PipeBridgeTest, NoServerGivesItsExitCodeAndNoOutput) {
    std::future<int> bridge = std::async(std::launch::async, [this] {
        return RunPipeBridge(harness.Root() / "nothing-here", toBridge.read.Get(),
                             fromBridge.write.Get());
    });
    ASSERT_EQ(bridge.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(bridge.get(), ExitCodeOf(AdminFailure::NoServer));
    // Closes the fixture's write end, so that the read can meet end of file instead of waiting out
    // its timeout.
    fromBridge.write.Reset();
    EXPECT_EQ(ReadOutput(fromBridge.read.Get(), 100), "");
}

}  // namespace
}  // namespace vnt
