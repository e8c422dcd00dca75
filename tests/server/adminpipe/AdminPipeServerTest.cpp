// SPDX-License-Identifier: GPL-3.0-or-later
// The admin socket in process: the service object of the harness, the transport on its main
// loop (run by a thread of the test), and managers that speak socket messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "adminsocket/PipeHandshake.h"
#include "server/adminpipe/AdminPipeServer.h"
#include "tests/server/adminpipe/ServiceHarness.h"
#include "tests/support/LoopThread.h"
#include "tests/support/PipeTestFrames.h"
#include "tests/support/RawManager.h"

namespace vnt {
namespace {

using namespace std::chrono_literals;
using test::HandBuiltFrame;
using test::ManagerMessage;
using test::RawManager;

const std::string kOk(kPipeHandshakeOk);
const std::string kBusy(kPipeHandshakeBusy);

// Two threads are at work: the loop thread runs the service and the socket server, while the test
// thread plays the manager and waits for messages. Begin starts the service, then the server, then
// the loop thread; TearDown undoes this in reverse. Once the loop runs, the server is started and
// stopped through loop->Run, which puts the call on that thread.
class AdminPipeServerTest : public ::testing::Test {
  protected:
    // start: whether the service has run its start before the loop runs.
    void Begin(bool start = true) {
        if (start) harness.Start();
        // The server starts before the loop thread exists, so no other thread is using the loop
        // yet.
        ASSERT_TRUE(server.Start());
        loop = std::make_unique<test::LoopThread>(harness.Loop());
    }
    void TearDown() override {
        // Some tests have stopped the server already, so Stop must bear a second call. The loop is
        // missing if Begin failed early.
        if (loop) loop->Run([this] { server.Stop(); });
        loop.reset();
    }
    // A manager past its handshake.
    std::unique_ptr<RawManager> Manager() {
        auto manager = std::make_unique<RawManager>(socketPath);
        EXPECT_EQ(manager->Next(), kOk);
        return manager;
    }
    // A manager once the previous one's end has been noticed by the server.
    std::unique_ptr<RawManager> NextManager() {
        // Until the server notices that the old connection has ended, a newcomer is told it is
        // busy. Up to 200 attempts with 10 ms between them allow about two seconds; after that the
        // caller gets null and has to check for it.
        for (int attempt = 0; attempt < 200; ++attempt) {
            auto manager = std::make_unique<RawManager>(socketPath);
            std::string handshake = manager->Next();
            if (handshake == kOk) return manager;
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "no handshake OK";
        return nullptr;
    }
    std::string UdpPortReply() {
        return HandBuiltFrame("getudpport:" +
                              std::to_string(harness.Service().Settings().UDPPort()));
    }

    test::ServiceHarness harness;
    // Must stay above the server, whose initializer uses this path and the harness.
    std::filesystem::path socketPath = harness.Root() / "run" / "VantorPipe";
    AdminPipeServer server{harness.Service(), socketPath, "vantor"};
    // Declared last so that it is destroyed first, before the server and the harness its thread
    // uses.
    std::unique_ptr<test::LoopThread> loop;
};

TEST_F(AdminPipeServerTest, AManagerGetsTheHandshakeAndAnswersAsFrames) {
    Begin();
    auto manager = Manager();
    ASSERT_TRUE(manager->Send(ManagerMessage(HandBuiltFrame("getport"))));
    EXPECT_EQ(manager->Next(), HandBuiltFrame("getport:1026"));
}

TEST_F(AdminPipeServerTest, TwoRepliesOfOneBurstArriveAsTwoMessagesInOrder) {
    Begin();
    auto manager = Manager();
    // Both frames travel in one socket message, yet each reply must come back as a message of its
    // own.
    manager->Send(ManagerMessage(HandBuiltFrame("getport") + HandBuiltFrame("getudpport")));
    EXPECT_EQ(manager->Next(), HandBuiltFrame("getport:1026"));
    EXPECT_EQ(manager->Next(), UdpPortReply());
}

TEST_F(AdminPipeServerTest, RepliesAreTrimmedAndLongRepliesTravelWhole) {
    Begin();
    auto manager = Manager();
    harness.Service().NotifyManager(" \t hello  ");
    EXPECT_EQ(manager->Next(), HandBuiltFrame("hello"));
    const std::string long_reply(3000, 'x');
    // The reply is longer than the 1000 bytes allowed for a message from a manager; that limit
    // does not apply in this direction.
    harness.Service().NotifyManager(long_reply);
    EXPECT_EQ(manager->Next(), HandBuiltFrame(long_reply));
}

TEST_F(AdminPipeServerTest, AMessageOfTwoLineFeedsYieldsNothing) {
    Begin();
    auto manager = Manager();
    // Holds no frame, so it is neither answered nor treated as damage: the next command on the
    // same connection still works.
    manager->Send(ManagerMessage("\n\n"));
    manager->Send(ManagerMessage(HandBuiltFrame("getport")));
    EXPECT_EQ(manager->Next(), HandBuiltFrame("getport:1026"));
}

TEST_F(AdminPipeServerTest, RepliesQueuedWithoutAManagerReachTheNextOneFirst) {
    Begin();
    {
        auto first = Manager();
        first->Send(ManagerMessage(HandBuiltFrame("getport")));
        EXPECT_EQ(first->Next(), HandBuiltFrame("getport:1026"));
    }
    // Gives the server time to notice that the first manager has gone, so that the notice is
    // queued and not sent into the dying connection.
    std::this_thread::sleep_for(100ms);
    harness.Service().NotifyManager("cldel:WG\\PC1\\anna");
    auto next = NextManager();
    ASSERT_TRUE(next);
    next->Send(ManagerMessage(HandBuiltFrame("getudpport")));
    // The queued notice must arrive ahead of the reply to the new manager's own command.
    EXPECT_EQ(next->Next(), HandBuiltFrame("cldel:WG\\PC1\\anna"));
    EXPECT_EQ(next->Next(), UdpPortReply());
}

TEST_F(AdminPipeServerTest, FramesBeforeTheServiceRunsAreDiscarded) {
    Begin(/*start=*/false);
    auto manager = Manager();
    manager->Send(ManagerMessage(HandBuiltFrame("getport")));
    harness.Service().NotifyManager("dropped");
    // The wait has to run out: neither the command nor the notice may produce anything yet.
    EXPECT_EQ(manager->Next(300ms), "<timeout>");
    loop->Run([this] { harness.Service().ServiceStart(); });
    manager->Send(ManagerMessage(HandBuiltFrame("getport")));
    // Had "dropped" been kept, it would arrive here before the answer.
    EXPECT_EQ(manager->Next(), HandBuiltFrame("getport:1026"));
}

TEST_F(AdminPipeServerTest, ADamagedTrailerEndsTheConnectionAndTheNextOneWorks) {
    Begin();
    auto manager = Manager();
    // The connection is closed without a reply. The damage must not outlast it, so the next
    // manager starts afresh.
    manager->Send(ManagerMessage(test::FrameWithDamagedTrailer("getport")));
    EXPECT_EQ(manager->Next(), "<closed>");
    auto next = NextManager();
    ASSERT_TRUE(next);
    next->Send(ManagerMessage(HandBuiltFrame("getport")));
    EXPECT_EQ(next->Next(), HandBuiltFrame("getport:1026"));
}

TEST_F(AdminPipeServerTest, AMessageOfMoreThan1000BytesEndsTheConnection) {
    Begin();
    const std::string frame = HandBuiltFrame("getport");
    // Leading blanks are trimmed away from the frame; they pad the message to its limit.
    const std::string padded = std::string(499 - frame.size(), ' ') + frame;
    const std::string atLimit = ManagerMessage(padded);
    // Confirms that the padded text of 499 characters really comes to 1000 bytes, so that one more
    // byte is exactly one too many.
    ASSERT_EQ(atLimit.size(), 1000u);

    auto manager = Manager();
    manager->Send(atLimit);
    EXPECT_EQ(manager->Next(), HandBuiltFrame("getport:1026"));
    manager->Send(atLimit + std::string(1, '\0'));
    EXPECT_EQ(manager->Next(), "<closed>");
}

TEST_F(AdminPipeServerTest, ACommandWithAnArgumentOutOfRangeEndsTheConnection) {
    Begin();
    auto manager = Manager();
    // The first command throws, which closes the connection before the second one in the same
    // message is answered. The mode read by the next manager shows that nothing was changed.
    manager->Send(ManagerMessage(HandBuiltFrame("setfilemode:3") + HandBuiltFrame("getport")));
    EXPECT_EQ(manager->Next(), "<closed>");
    auto next = NextManager();
    ASSERT_TRUE(next);
    next->Send(ManagerMessage(HandBuiltFrame("getfilemode")));
    EXPECT_EQ(next->Next(), HandBuiltFrame("getfilemode:0"));
}

TEST_F(AdminPipeServerTest, ASecondManagerIsToldBusyAndClosed) {
    Begin();
    auto first = Manager();
    RawManager second(socketPath);
    // The newcomer is told why before it is closed, and the first manager's connection carries on
    // undisturbed.
    EXPECT_EQ(second.Next(), kBusy);
    EXPECT_EQ(second.Next(), "<closed>");
    first->Send(ManagerMessage(HandBuiltFrame("getport")));
    EXPECT_EQ(first->Next(), HandBuiltFrame("getport:1026"));
    first.reset();
    EXPECT_TRUE(NextManager());
}

TEST_F(AdminPipeServerTest, AManagerThatDoesNotReadNeverBlocksTheMainLoop) {
    Begin();
    auto manager = Manager();
    const int count = 5000;
    // Nothing is read while 5000 messages of more than 100 characters pile up. The loop must still
    // respond, and later every message must arrive, in order and with none lost.
    for (int i = 0; i < count; ++i)
        harness.Service().NotifyManager("addlog:" + std::to_string(i) + std::string(100, '.'));
    EXPECT_TRUE(loop->Responsive(2s));
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(manager->Next(),
                  HandBuiltFrame("addlog:" + std::to_string(i) + std::string(100, '.')))
            << i;
    }
}

TEST_F(AdminPipeServerTest, TheSocketFileHasItsModesAndGoesWithStop) {
    Begin();
    struct stat info {};
    ASSERT_EQ(::stat(socketPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask removes the file type bits. The owner and the group may use the socket; others may
    // neither open it nor enter its folder.
    EXPECT_EQ(info.st_mode & 0777, 0660u);
    ASSERT_EQ(::stat(socketPath.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);
    loop->Run([this] { server.Stop(); });
    EXPECT_FALSE(std::filesystem::exists(socketPath));
}

TEST_F(AdminPipeServerTest, AStaleSocketIsReplacedButALiveServerIsNot) {
    Begin();
    AdminPipeServer rival(harness.Service(), socketPath, "vantor");
    bool started = true;
    // The path belongs to a server that is still answering, so the rival must fail and leave the
    // socket usable for new managers.
    loop->Run([&] { started = rival.Start(); });
    EXPECT_FALSE(started);
    EXPECT_TRUE(harness.LogHas("Admin pipe unavailable: "));
    EXPECT_TRUE(Manager());

    loop->Run([this] { server.Stop(); });
    ASSERT_EQ(::mkfifo(socketPath.c_str(), 0600), 0);  // not a socket: left alone
    loop->Run([&] { started = rival.Start(); });
    EXPECT_FALSE(started);
    std::filesystem::remove(socketPath);
}

TEST_F(AdminPipeServerTest, AUserOutsideTheAllowedSetIsRefusedAndLogged) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    Begin();
    // Let any user reach the socket, so that only the peer check stands in the way.
    std::filesystem::permissions(harness.Root(), std::filesystem::perms(0755));
    std::filesystem::permissions(socketPath.parent_path(), std::filesystem::perms(0755));
    std::filesystem::permissions(socketPath, std::filesystem::perms(0666));

    // The child becomes another user for good, which the test process itself could not undo. It
    // leaves through _exit, so no destructors or test clean-up run in it and disturb the parent's
    // server.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first: once the user id is no longer root, setgid would be
        // refused. The exit codes 10, 11 and 12 tell which step failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        try {
            RawManager stranger(socketPath);
            ::_exit(stranger.Next() == "<closed>" ? 0 : 11);
        } catch (...) {
            ::_exit(12);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code means something only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(harness.LogHas("Admin connection refused for user id 65534"));
    EXPECT_TRUE(Manager());  // root still gets in
}

}  // namespace
}  // namespace vnt
