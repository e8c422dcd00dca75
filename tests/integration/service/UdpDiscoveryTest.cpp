// SPDX-License-Identifier: GPL-3.0-or-later
// Discovery datagrams on loopback: who gets an answer, and at which port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "adminsocket/SocketChannel.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/ServerTraffic.h"

namespace vnt::test {
namespace {

class UdpSocket {
  public:
    explicit UdpSocket(int port = 0) : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address = Loopback(port);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // A failed bind is only recorded, because the fixed port 1036 may be in use and the test
        // then skips.
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        socklen_t length = sizeof address;
        // With port 0 the kernel chooses, so the real number has to be read back.
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~UdpSocket() { close(fd_); }
    bool Bound() const { return bound_; }
    int Port() const { return port_; }

    void SendTo(int port, const std::string& text) const {
        sockaddr_in address = Loopback(port);
        sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&address),
               sizeof address);
    }
    std::optional<std::string> Receive(int timeoutMs) const {
        pollfd waiting{fd_, POLLIN, 0};
        // A timeout of 0 looks once without waiting. Both a timeout and a poll error count as no
        // datagram.
        if (poll(&waiting, 1, timeoutMs) <= 0) return std::nullopt;
        char buffer[2048];
        ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
        // An empty datagram gives an empty string, which differs from no datagram at all.
        return got < 0 ? std::nullopt : std::optional<std::string>(std::string(buffer, got));
    }

  private:
    static sockaddr_in Loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    int fd_;
    bool bound_ = false;
    int port_ = 0;
};

constexpr int kDefaultReplyPort = 1036;

TEST(UdpDiscoveryTest, ReplyGoesToThePortNamedAfterTheFirstColonOrTo1036) {
    ServerProcess server;
    UdpSocket sender, chosen, fallback(kDefaultReplyPort);
    if (!fallback.Bound()) GTEST_SKIP() << "port 1036 is taken on this machine";
    const std::string r = std::to_string(chosen.Port());
    struct Case {
        std::string request;
        const UdpSocket* receiver;  // nullptr: no answer at all
    };
    // The request is recognised anywhere in the text, but only in lower case. The port is what
    // follows the first colon, with spaces allowed: in "x:where_are_you:5000" that is
    // "where_are_you:5000", which is no number, so the reply goes to 1036.
    const Case cases[] = {
        {"where_are_you", &fallback},           {"where_are_you:" + r, &chosen},
        {"where_are_you: " + r + " ", &chosen}, {"where_are_you:letters", &fallback},
        {"x:where_are_you:" + r, &fallback},    {"please where_are_you now", &fallback},
        {"WHERE_ARE_YOU:" + r, nullptr},        {"hello:" + r, nullptr},
    };
    // The reply ends with the TCP port, which is what a workstation needs to connect.
    const std::string suffix = ":" + std::to_string(server.TcpPort());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        sender.SendTo(server.UdpPort(), c.request);
        const int wait = c.receiver ? 3000 : 300;
        // The socket that should be answered waits up to 3 s. If that is the chosen one, the
        // fallback is then watched for another 300 ms to show that no second reply went there.
        auto atChosen = chosen.Receive(c.receiver == &chosen ? wait : 0);
        auto atFallback = fallback.Receive(c.receiver == &fallback ? wait : 300);
        auto reply = c.receiver == &chosen ? atChosen : atFallback;
        auto other = c.receiver == &chosen ? atFallback : atChosen;
        if (c.receiver) {
            // Stops the test here if there is no reply, since the lines below dereference it.
            ASSERT_TRUE(reply.has_value());
            EXPECT_TRUE(reply->starts_with("i_am_on: ")) << *reply;
            EXPECT_TRUE(reply->ends_with(suffix)) << *reply;
            EXPECT_FALSE(other.has_value());
        } else {
            EXPECT_FALSE(atChosen.has_value());
            EXPECT_FALSE(atFallback.has_value());
        }
    }
    const std::string log = server.ReadLog();
    // The upper-case request is logged as received although it gets no answer.
    EXPECT_NE(log.find(": UDP IN -> WHERE_ARE_YOU:" + r + " (127.0.0.1)\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find(": UDP OUT -> i_am_on: "), std::string::npos);
}

TEST(UdpDiscoveryTest, NoAnswerWhileTheTcpPortCouldNotBeBound) {
    const int port = FreeTcpPort();
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The port is held before the server starts, so its TCP server cannot bind it.
    ASSERT_EQ(listen(holder, 1), 0);

    ServerOptions options;
    options.config = {{"Network", "Port", std::to_string(port)}};
    ServerProcess server(options);
    UdpSocket sender, receiver;
    sender.SendTo(server.UdpPort(), "where_are_you:" + std::to_string(receiver.Port()));
    EXPECT_FALSE(receiver.Receive(500).has_value());
    // Shows that the request did arrive, so the silence above is the server's choice and not a
    // lost datagram.
    EXPECT_TRUE(server.WaitForLog("UDP IN -> where_are_you:"));
    EXPECT_EQ(server.ReadLog().find("UDP OUT"), std::string::npos);
    close(holder);
}

// A restore copies a whole file, which may take seconds; strace holds its first read of the
// backup here for 1.5 s. Discovery is answered meanwhile, and the manager's next command still
// waits for the restore.
TEST(UdpDiscoveryTest, ARestoreWaitingForTheDiskHoldsUpNoDiscoveryAnswer) {
    TempFolder documents;
    const std::filesystem::path backup =
        documents / "Vantor/Vantor Backup/phrases_2026.01.01 10-00-00.vtp.bak";
    WriteFile(documents / "Vantor/phrases.vtp", "current");
    WriteFile(backup, "restored");
    ServerOptions options;
    options.documentsDir = documents.Path();
    // "-P" limits the delay to reads of the backup and "when=1" to the first one, given in
    // microseconds. "-f" follows the server's threads, and "-o /dev/null" keeps strace's own
    // output away.
    options.wrapper = {"strace",
                       "-f",
                       "-qq",
                       "-o",
                       "/dev/null",
                       "-P",
                       backup.string(),
                       "-e",
                       "trace=read",
                       "-e",
                       "inject=read:delay_enter=1500000:when=1"};
    ServerProcess server(options);
    AdminClient admin(std::make_unique<SocketChannel>(server.PipePath()));
    admin.Connect(kReplyTimeout);
    AdminSession session(admin, kReplyTimeout);

    std::vector<std::string> replies;
    const auto started = std::chrono::steady_clock::now();
    // Exchange blocks until the restore is done, so it runs in a thread of its own. The replies
    // may be read only after the join.
    std::thread restoring([&] {
        replies = session.Exchange({"restorebackup:" + backup.filename().string(), "getport"});
    });
    UdpSocket sender, receiver;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the restore is reading
    const auto asked = std::chrono::steady_clock::now();
    sender.SendTo(server.UdpPort(), "where_are_you:" + std::to_string(receiver.Port()));
    EXPECT_TRUE(receiver.Receive(3000).has_value());
    const auto answered = std::chrono::steady_clock::now();
    restoring.join();
    const auto restored = std::chrono::steady_clock::now();

    // The request goes out about 300 ms into a read held for 1500 ms. An answer within 500 ms
    // therefore comes while the restore is still waiting, with some 700 ms left before it can
    // finish.
    EXPECT_LT(answered - asked, std::chrono::milliseconds(500));
    EXPECT_GT(restored - started, std::chrono::milliseconds(1400)) << "strace held the read";
    EXPECT_GT(restored - answered, std::chrono::milliseconds(300));
    // Other replies of the session are ignored; these two must come in the order of their
    // commands, the restore first.
    std::vector<std::string> ordered;
    for (const std::string& reply : replies)
        if (reply.starts_with("restorebackup:") || reply.starts_with("getport:"))
            ordered.push_back(reply);
    EXPECT_EQ(ordered, (std::vector<std::string>{"restorebackup:OK",
                                                 "getport:" + std::to_string(server.TcpPort())}));
    // The backup's text has replaced "current", so the delayed restore really completed.
    EXPECT_EQ(ReadFile(documents / "Vantor/phrases.vtp"), "restored");
}

}  // namespace
}  // namespace vnt::test
