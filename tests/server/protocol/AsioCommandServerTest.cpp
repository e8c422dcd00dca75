// SPDX-License-Identifier: GPL-3.0-or-later
// The Asio command server in this process, on loopback: binding, the wire, ending connections
// from either side, stopping, and transfers that must not hold up other clients. Phrase file
// transfers as such are covered against the real program in the integration tests.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <shared_mutex>
#include <thread>

#include "client/workstation/WorkstationClient.h"
#include "server/protocol/AsioCommandServer.h"
#include "server/protocol/TcpCommandServer.h"
#include "tests/integration/tcp/WorkstationFiles.h"
#include "tests/server/protocol/ServiceFixture.h"
#include "tests/support/FifoGate.h"
#include "tests/support/ServerTraffic.h"

namespace vnt::test {
namespace {

using client::ClientConnection;
using namespace std::chrono_literals;

class AsioCommandServerTest : public ServiceFixture {
  protected:
    bool WaitForLog(const std::string& message, std::chrono::milliseconds timeout = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Logged(message)) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Waits until the client's disconnect handling has marked its entry.
    bool WaitUntilDisconnected(const std::string& id) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::shared_lock guard(service_->Registry().ServerLock());
                if (!EntryOf(id).Connected) return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    void MakePhraseFile(std::string_view content) {
        std::filesystem::create_directories(PhraseFile().parent_path());
        std::ofstream(PhraseFile(), std::ios::binary) << content;
    }

    // True when the messages come in this order in the log (others may lie between them).
    bool LoggedInOrder(const std::vector<std::string>& messages) const {
        const std::vector<std::string> log = LogMessages();
        auto from = log.begin();
        for (const std::string& message : messages) {
            from = std::find(from, log.end(), message);
            if (from == log.end()) return false;
        }
        return true;
    }

    void MakeLargePhraseFile() { MakePhraseFile(std::string(64 * 1024 * 1024, 'p')); }

    // As the watchdog does, with the registry lock held.
    void DisconnectAsTheWatchdog(const std::string& id) {
        std::shared_lock guard(service_->Registry().ServerLock());
        ClientContext* context = EntryOf(id).Context;
        ASSERT_NE(context, nullptr);
        context->Disconnect();
    }
};

bool HasIpv6Loopback() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

TEST_F(AsioCommandServerTest, SpeaksTheProtocolOnIpv4AndIpv6) {
    StartService();
    AsioCommandServer server(*service_, 0);
    EXPECT_TRUE(server.Listening());
    std::vector<std::string> hosts = {"127.0.0.1"};
    if (HasIpv6Loopback()) hosts.push_back("::1");
    for (const std::string& host : hosts) {
        SCOPED_TRACE(host);
        ClientConnection connection(host, server.Port(), 5s);
        EXPECT_EQ(connection.ReadLine(), "204 Ok");
        connection.SendRaw("\r\n\nPASSMODEX\r\nfilestat\n");
        EXPECT_EQ(connection.ReadLine(), "400-Unknown Command");
        EXPECT_EQ(connection.ReadLine(), "400 PASSMODEX");
        EXPECT_EQ(connection.ReadLine(), "210 Ok");
        EXPECT_TRUE(WaitForLog("TCP CONNECT (" + host + ")"));
    }
}

TEST_F(AsioCommandServerTest, RefusesBadPortsAndPortsInUse) {
    StartService();
    for (const int port : {-1, 65536, 100000}) {
        SCOPED_TRACE(port);
        try {
            MakeTcpCommandServer(*service_, port);
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Range check error");
        }
    }
    AsioCommandServer first(*service_, 0);
    try {
        AsioCommandServer second(*service_, first.Port());
        ADD_FAILURE() << "bound twice";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Address already in use");
    }
    EXPECT_TRUE(first.Listening());
}

TEST_F(AsioCommandServerTest, AnOverlongLineEndsTheConnection) {
    StartService();
    AsioCommandServer server(*service_, 0);
    ClientConnection connection("127.0.0.1", server.Port(), 5s);
    connection.ReadLine();
    connection.SendRaw(std::string(16384, 'A') + "\r\n");
    EXPECT_EQ(connection.ReadLine(), "400-Unknown Command");
    EXPECT_EQ(connection.ReadLine(), "400 " + std::string(16384, 'A'));
    connection.SendRaw(std::string(16385, 'A') + "\r\nFILESTAT\r\n");
    EXPECT_TRUE(connection.ServerClosed());
    EXPECT_TRUE(WaitForLog("TCP Server Message: Max line length exceeded."));
    EXPECT_TRUE(WaitForLog("TCP DISCONNECT (127.0.0.1)"));
}

TEST_F(AsioCommandServerTest, ClientCloseIsLoggedAsGraceful) {
    StartService();
    AsioCommandServer server(*service_, 0);
    {
        ClientConnection connection("127.0.0.1", server.Port(), 5s);
        connection.ReadLine();
    }
    EXPECT_TRUE(WaitForLog("TCP Server Message: Connection Closed Gracefully."));
    EXPECT_TRUE(WaitForLog("TCP DISCONNECT (127.0.0.1)"));
}

TEST_F(AsioCommandServerTest, ARefusalClosesTheConnectionAfterTheReply) {
    StartService();
    AsioCommandServer server(*service_, 0);
    ClientConnection connection("127.0.0.1", server.Port(), 5s);
    connection.ReadLine();
    EXPECT_EQ(connection.Command("PASS").code, 500);
    EXPECT_TRUE(connection.ServerClosed());
    EXPECT_TRUE(WaitForLog("TCP DISCONNECT (127.0.0.1)"));
}

TEST_F(AsioCommandServerTest, DisconnectFromTheWatchdogEndsTheConnectionAndItsEntry) {
    StartService();
    AsioCommandServer server(*service_, 0);
    client::WorkstationClient workstation("127.0.0.1", server.Port(), 5s);
    ASSERT_EQ(workstation.Register({"8.1.0", "PC", "WG", "anna"}).code, 232);
    ASSERT_EQ(workstation.TryFileMod().code, 200);
    DisconnectAsTheWatchdog("WG\\PC\\anna");
    EXPECT_TRUE(workstation.Connection().ServerClosed());
    EXPECT_TRUE(WaitForLog("TCP Server Message: Disconnected."));
    // The disconnect handling marks the entry and releases the lock after it logs.
    EXPECT_TRUE(WaitUntilDisconnected("WG\\PC\\anna"));
    EXPECT_EQ(service_->PhraseFile().Store().EditingBy(), "");
}

TEST_F(AsioCommandServerTest, StopClosesEveryConnectionAfterItsDisconnectHandling) {
    StartService();
    auto server = std::make_unique<AsioCommandServer>(*service_, 0);
    const int port = server->Port();
    std::vector<std::unique_ptr<client::WorkstationClient>> clients;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<client::WorkstationClient>("127.0.0.1", port, 5s));
        ASSERT_EQ(clients.back()->Register({"8.1.0", "PC", "WG", "u" + std::to_string(i)}).code,
                  232);
    }
    ManagerMessages();
    server->Stop();
    EXPECT_FALSE(server->Listening());
    EXPECT_EQ(ManagerMessages().size(), 20u);  // one "cldel:" each, before Stop returned
    {
        std::shared_lock guard(service_->Registry().ServerLock());
        EXPECT_EQ(service_->Registry().Clients().ConnectedCount(), 0);
    }
    for (auto& workstation : clients) EXPECT_TRUE(workstation->Connection().ServerClosed());
    EXPECT_THROW(ClientConnection("127.0.0.1", port, 1s), client::ClientError);
    server.reset();
}

TEST_F(AsioCommandServerTest, ASlowReaderDoesNotHoldUpOtherClients) {
    // Stopping the server at the end ends the stalled download: sendfile(2) into the closed
    // socket raises SIGPIPE, which vntserver ignores.
    std::signal(SIGPIPE, SIG_IGN);
    StartService();
    MakeLargePhraseFile();
    AsioCommandServer server(*service_, 0);
    client::WorkstationClient slow("127.0.0.1", server.Port(), 5s);
    ASSERT_EQ(slow.Register({"8.1.0", "PC", "WG", "slow"}).code, 232);
    slow.Connection().SendLine("GETFILE");  // and never reads the 64 MB
    client::WorkstationClient other("127.0.0.1", server.Port(), 5s);
    ASSERT_EQ(other.Register({"8.1.0", "PC", "WG", "other"}).code, 232);
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i) ASSERT_EQ(other.TryFileMod().code, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

// A download whose client stopped reading waits for room in the socket for ever; ending the
// connection must end the download too, or the connection would never leave.
TEST_F(AsioCommandServerTest, EndingAConnectionEndsADownloadThatStalled) {
    // sendfile(2) into a socket that was shut down raises SIGPIPE; vntserver ignores it.
    std::signal(SIGPIPE, SIG_IGN);
    StartService();
    MakeLargePhraseFile();
    auto server = std::make_unique<AsioCommandServer>(*service_, 0);
    client::WorkstationClient first("127.0.0.1", server->Port(), 5s);
    client::WorkstationClient second("127.0.0.1", server->Port(), 5s);
    ASSERT_EQ(first.Register({"8.1.0", "PC", "WG", "first"}).code, 232);
    ASSERT_EQ(second.Register({"8.1.0", "PC", "WG", "second"}).code, 232);
    first.Connection().SendLine("GETFILE");  // neither reads the 64 MB
    second.Connection().SendLine("GETFILE");
    ASSERT_TRUE(WaitForLog("TCP OUT -> sending file (127.0.0.1)"));

    DisconnectAsTheWatchdog("WG\\PC\\first");
    EXPECT_TRUE(WaitUntilDisconnected("WG\\PC\\first"));

    const auto stopping = std::chrono::steady_clock::now();
    server->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, AsioCommandServer::kStopWait);
    EXPECT_TRUE(WaitUntilDisconnected("WG\\PC\\second"));
}

// Every size of file arrives whole, on either side of what the command loop sends by itself,
// also when requests come faster than the client reads, so that the socket's send buffer is
// full before a file is out; each download's log lines keep their order.
TEST_F(AsioCommandServerTest, DownloadsArriveWholeAndLogInOrderWhateverTheirSize) {
    StartService();
    AsioCommandServer server(*service_, 0);
    client::WorkstationClient workstation("127.0.0.1", server.Port(), 5s);
    ASSERT_EQ(workstation.Register({"8.1.0", "PC", "WG", "sizes"}).code, 232);
    constexpr int kPipelined = 24;
    const std::string sending = "TCP OUT -> sending file (127.0.0.1)";
    const std::string sent = "TCP OUT -> file sent (127.0.0.1)";
    size_t downloads = 0;
    for (const size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537},
                              size_t{300 * 1024}, size_t{1024 * 1024 + 3}}) {
        SCOPED_TRACE(size);
        const std::string content = RandomBytes(size, static_cast<unsigned>(size));
        MakePhraseFile(content);
        std::string requests;
        for (int i = 0; i < kPipelined; ++i) requests += "GETFILE RELOAD\r\n";
        workstation.Connection().SendRaw(requests);
        for (int i = 0; i < kPipelined; ++i) {
            ASSERT_EQ(workstation.Connection().ReadReply().code, 200);
            ASSERT_TRUE(workstation.Connection().ReadPayload() == content) << "download " << i;
        }
        // Lines are answered in turn: the last download was logged before this answer.
        ASSERT_EQ(workstation.FileStat().code, 210);
        downloads += kPipelined;
        const std::vector<std::string> log = LogMessages();
        std::vector<std::string> transfers;
        std::copy_if(log.begin(), log.end(), std::back_inserter(transfers),
                     [&](const std::string& line) { return line == sending || line == sent; });
        ASSERT_EQ(transfers.size(), 2 * downloads);
        for (size_t i = 0; i < transfers.size(); ++i)
            EXPECT_EQ(transfers[i], i % 2 == 0 ? sending : sent) << "line " << i;
    }
}

// The upload's disk work runs off the command loop: while its backup, made once the whole file
// has arrived, waits for the disk (the phrase file is a named pipe the test opens later), the
// other clients are answered; once the disk answers, the upload ends as it always did.
TEST_F(AsioCommandServerTest, AnUploadWaitingForTheDiskHoldsUpNoOtherClient) {
    StartService();
    MakePhraseFile("old phrases");
    AsioCommandServer server(*service_, 0);
    client::WorkstationClient anna("127.0.0.1", server.Port(), 5s);
    client::WorkstationClient bob("127.0.0.1", server.Port(), 5s);
    ASSERT_EQ(anna.Register({"8.1.0", "PC", "WG", "anna"}).code, 232);
    ASSERT_EQ(bob.Register({"8.1.0", "PC", "WG", "bob"}).code, 232);
    ASSERT_EQ(GetFile(bob), std::make_pair(200, std::string("old phrases")));
    FifoGate disk(PhraseFile());
    ASSERT_EQ(anna.TryFileMod().code, 200);
    ManagerMessages();

    ASSERT_EQ(anna.Connection().Command("UPDATEFILE").code, 200);
    anna.Connection().WritePayload("new phrases");
    ASSERT_TRUE(WaitForLog("Creating backup file..."));
    std::string holder;
    EXPECT_EQ(bob.FileStat(&holder).code, 214);
    EXPECT_EQ(holder, "WG\\PC\\anna");
    EXPECT_EQ(GetFile(bob).first, 234);
    EXPECT_TRUE(std::filesystem::is_fifo(PhraseFile())) << "the new file waits for the backup";

    ASSERT_TRUE(disk.Open("old phrases"));
    bool failed = true;
    EXPECT_EQ(anna.EndFileMod(&failed).code, 200);
    EXPECT_FALSE(failed);

    EXPECT_TRUE(LoggedInOrder({"TCP IN -> UPDATEFILE (127.0.0.1)", "Getting file...",
                               "File received. Saving...", "Creating backup file..."}));
    EXPECT_EQ(ManagerMessages(),
              (std::vector<std::string>{"clfile:WG\\PC\\anna;1", "clfile:WG\\PC\\bob;0",
                                        "getfilestats:0;"}));
    EXPECT_EQ(GetFile(bob, true), std::make_pair(200, std::string("new phrases")));
    EXPECT_EQ(BackupContents(service_->PhraseFile().Store().BackupFolder()),
              std::vector<std::string>{"old phrases"});
}

// Ending a connection while its payload arrives (the watchdog, a block, a stop) is logged as such
// and leaves the phrase file as it was, with no temporary file behind.
TEST_F(AsioCommandServerTest, EndingAConnectionDuringItsUploadKeepsThePhraseFile) {
    StartService();
    MakePhraseFile("old phrases");
    AsioCommandServer server(*service_, 0);
    client::WorkstationClient anna("127.0.0.1", server.Port(), 5s);
    ASSERT_EQ(anna.Register({"8.1.0", "PC", "WG", "anna"}).code, 232);
    ASSERT_EQ(anna.TryFileMod().code, 200);
    ASSERT_EQ(anna.Connection().Command("UPDATEFILE").code, 200);
    anna.Connection().SendRaw(std::string("\0\0\x10\0", 4) + "the first part");

    DisconnectAsTheWatchdog("WG\\PC\\anna");
    EXPECT_TRUE(anna.Connection().ServerClosed());
    EXPECT_TRUE(WaitUntilDisconnected("WG\\PC\\anna"));
    EXPECT_TRUE(LoggedInOrder(
        {"Error recieving file: Disconnected.", "TCP Server Message: Disconnected."}));
    EXPECT_EQ(service_->PhraseFile().Store().EditingBy(), "");
    EXPECT_EQ(ReadFile(PhraseFile()), "old phrases");
    EXPECT_TRUE(LeftoverFiles(PhraseFile()).empty());
}

}  // namespace
}  // namespace vnt::test
