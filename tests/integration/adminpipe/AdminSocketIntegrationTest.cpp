// SPDX-License-Identifier: GPL-3.0-or-later
// The admin socket of the real vntserver, message by message, with frames built byte for byte.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "client/workstation/WorkstationClient.h"
#include "tests/integration/adminpipe/AdminLink.h"

namespace vnt::test {
namespace {

using namespace std::chrono_literals;
using Messages = std::vector<std::string>;

// Talks to the admin socket of a real server at the level of single socket messages, with
// RawManager instead of the client classes. Requests are framed by HandBuiltFrame and wrapped by
// ManagerMessage, and most replies are compared byte for byte through Reply, so a framing error
// shared by the real client and server cannot hide. ConnectManager returns a manager past its
// handshake, or null on failure. Where silence or a closed connection is expected, a following
// getfilemode often shows that the server still answers.
class AdminSocketIntegrationTest : public ::testing::Test {
  protected:
    std::string Reply(const std::string& message) {
        return HandBuiltFrame(message);  // the server's bytes for one message
    }
    ServerProcess server;
};

TEST_F(AdminSocketIntegrationTest, TwoFramesInOneMessageGetTwoReplyMessagesInOrder) {
    auto manager = ConnectManager(server.PipePath());
    ASSERT_TRUE(manager);
    // Both frames travel in one socket message, yet each reply must arrive as a message of its
    // own.
    manager->Send(ManagerMessage(HandBuiltFrame("getport") + HandBuiltFrame("getudpport")));
    EXPECT_EQ(manager->Next(), Reply("getport:" + std::to_string(server.TcpPort())));
    EXPECT_EQ(manager->Next(), Reply("getudpport:" + std::to_string(server.UdpPort())));
}

TEST_F(AdminSocketIntegrationTest, RepliesAreSentWithoutTheirOuterBlanks) {
    auto manager = ConnectManager(server.PipePath());
    SendAll(*manager, {"setpass:  two  blanks  ", "getpass"});
    // The blanks after the colon stay because they are inside the message; the two at the end are
    // gone.
    EXPECT_EQ(manager->Next(), Reply("getpass:  two  blanks"));
}

TEST_F(AdminSocketIntegrationTest, AMessageOfTwoLineFeedsYieldsNothing) {
    auto manager = ConnectManager(server.PipePath());
    manager->Send(ManagerMessage("\n\n"));
    SendAll(*manager, {"getfilemode"});
    // Had the line feeds produced anything, it would arrive before this reply.
    EXPECT_EQ(manager->Next(), Reply("getfilemode:0"));
}

TEST_F(AdminSocketIntegrationTest, ANoticeQueuedWithoutAManagerReachesTheNextOneFirst) {
    // Registers while no manager is connected, so the notice has to wait in the server.
    client::WorkstationClient workstation("127.0.0.1", server.TcpPort(), 10s);
    workstation.Authenticate("");
    ASSERT_EQ(workstation.Register({"8.1.0", "PC1", "WG", "anna"}).code, 232);
    workstation.Version();  // the registration, its notice included, is done

    auto manager = ConnectManager(server.PipePath());
    SendAll(*manager, {"getfilemode"});
    EXPECT_EQ(NextMessages(*manager, 2),
              (Messages{"cladd:127.0.0.1;1;1;WG\\PC1\\anna;;8.1.0;;;1;0;", "getfilemode:0"}));
}

TEST_F(AdminSocketIntegrationTest, ADamagedTrailerEndsTheConnectionAndTheNextOneWorks) {
    auto manager = ConnectManager(server.PipePath());
    // The intact second frame must go unanswered: the next thing seen is the close, not a UDP
    // port.
    manager->Send(
        ManagerMessage(FrameWithDamagedTrailer("getport") + HandBuiltFrame("getudpport")));
    EXPECT_EQ(manager->Next(), "<closed>");
    auto next = ConnectManager(server.PipePath());
    ASSERT_TRUE(next);
    SendAll(*next, {"getfilemode"});
    EXPECT_EQ(next->Next(), Reply("getfilemode:0"));
}

TEST_F(AdminSocketIntegrationTest, A1001ByteMessageEndsTheConnection) {
    auto manager = ConnectManager(server.PipePath());
    const std::string frame = HandBuiltFrame("getfilemode");
    // Blanks in front pad the frame to 499 characters, which ManagerMessage turns into exactly
    // 1000 bytes. The server still answers the frame behind them, so the limit itself is allowed
    // and one byte more is not.
    const std::string atLimit = ManagerMessage(std::string(499 - frame.size(), ' ') + frame);
    ASSERT_EQ(atLimit.size(), 1000u);
    manager->Send(atLimit);
    EXPECT_EQ(manager->Next(), Reply("getfilemode:0"));
    manager->Send(atLimit + "x");
    EXPECT_EQ(manager->Next(), "<closed>");
    EXPECT_TRUE(ConnectManager(server.PipePath()));
}

TEST_F(AdminSocketIntegrationTest, ASecondManagerIsToldBusy) {
    auto first = ConnectManager(server.PipePath());
    RawManager second(server.PipePath());
    EXPECT_EQ(second.Next(), kBusy);
    EXPECT_EQ(second.Next(), "<closed>");
    // Turning the second manager away must not disturb the first.
    SendAll(*first, {"getfilemode"});
    EXPECT_EQ(first->Next(), Reply("getfilemode:0"));
}

TEST_F(AdminSocketIntegrationTest, AUserOutsideTheAllowedSetIsRefusedAtOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    // Open the way to the socket for everyone, so that only the peer check stands in the way.
    const auto folder = server.PipePath().parent_path();
    std::filesystem::permissions(folder.parent_path(), std::filesystem::perms(0755));
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    std::filesystem::permissions(server.PipePath(), std::filesystem::perms(0666));

    // A child process is needed because giving up root cannot be undone, and the parent needs its
    // rights for the rest of the test.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user id is no longer root, setgid would be refused. The
        // child leaves through _exit on each path, so it never runs the destructors it inherited,
        // among them that of the server fixture.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        try {
            RawManager stranger(server.PipePath());
            ::_exit(stranger.Next() == "<closed>" ? 0 : 11);
        } catch (...) {
            ::_exit(12);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this comes before WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: setuid failed, 11: got a handshake, 12: no connect";
    EXPECT_TRUE(server.WaitForLog("Admin connection refused for user id 65534"));
    // The server's own user is still let in after the refusal.
    EXPECT_TRUE(ConnectManager(server.PipePath()));
}

// The process's CPU time (user and system, all threads) from /proc.
std::chrono::milliseconds CpuTimeOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The command name is in parentheses and may itself contain blanks or parentheses, so the
    // search is for the last one; +2 skips it and the blank after it.
    std::istringstream fields(text.substr(text.rfind(')') + 2));  // after the command name
    std::string field;
    // Skips fields 3 to 13 of the line, so that the next two reads are utime and stime, fields 14
    // and 15.
    for (int skipped = 0; skipped < 11; ++skipped) fields >> field;  // state .. cmajflt
    long user = 0, system = 0;
    fields >> user >> system;
    // Multiplying before dividing keeps fractions of a second: at 100 ticks per second, 7 ticks
    // are 70 ms, where dividing first would give 0.
    return std::chrono::milliseconds((user + system) * 1000 / ::sysconf(_SC_CLK_TCK));
}

// The descriptor the process would get next: the lowest number not open. A limit of that
// number makes its next open, socket or accept fail with EMFILE.
rlim_t NextDescriptorOf(pid_t pid) {
    std::set<rlim_t> open;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        open.insert(std::stoul(entry.path().filename().string()));
    // Finds the first gap, not the highest number plus one: with 0, 1, 2 and 4 open the result is
    // 3.
    rlim_t next = 0;
    while (open.count(next)) ++next;
    return next;
}

TEST_F(AdminSocketIntegrationTest, AtTheDescriptorLimitTheAcceptWaitsInsteadOfSpinning) {
    rlimit saved{};
    // Passing no new limit just reads the current one, which is needed to build the lowered limit
    // and to restore it later.
    ASSERT_EQ(::prlimit(server.Pid(), RLIMIT_NOFILE, nullptr, &saved), 0);
    // The soft limit only, which can be raised again without privileges.
    const rlimit atTheLimit{NextDescriptorOf(server.Pid()), saved.rlim_max};
    ASSERT_EQ(::prlimit(server.Pid(), RLIMIT_NOFILE, &atTheLimit, nullptr), 0);
    RawManager waiting(server.PipePath());  // taken into the backlog; accept(2) fails
    // Lets the server run into the failing accept first, so that the measured second covers the
    // steady state alone.
    std::this_thread::sleep_for(200ms);
    const auto before = CpuTimeOf(server.Pid());
    std::this_thread::sleep_for(1s);
    const auto spent = CpuTimeOf(server.Pid()) - before;
    EXPECT_LT(spent, 100ms) << "a spinning accept loop takes the whole second";

    // Possible without privileges because the hard limit was left as it was.
    ASSERT_EQ(::prlimit(server.Pid(), RLIMIT_NOFILE, &saved, nullptr), 0) << std::strerror(errno);
    EXPECT_EQ(waiting.Next(), kOk);  // the waiting manager is taken once descriptors are free
}

TEST_F(AdminSocketIntegrationTest, TheSocketIsReadyWithItsModesAndGoesAtTheEnd) {
    // The modes are read while the server runs, since Stop removes the socket.
    EXPECT_EQ(std::filesystem::status(server.PipePath()).permissions(),
              std::filesystem::perms(0660));
    EXPECT_EQ(std::filesystem::status(server.PipePath().parent_path()).permissions(),
              std::filesystem::perms(0750));
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(server.PipePath()));
}

}  // namespace
}  // namespace vnt::test
