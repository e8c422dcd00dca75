// SPDX-License-Identifier: GPL-3.0-or-later
// The admin command set of the real vntserver through its socket: the edge cases of matching,
// arguments and side effects, and a free-port search the way the setup wizard does it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "adminsocket/AdminError.h"
#include "adminsocket/FdIo.h"
#include "adminsocket/SocketChannel.h"
#include "client/admin/AdminClient.h"
#include "client/admin/AdminSession.h"
#include "client/workstation/WorkstationClient.h"
#include "tests/integration/adminpipe/AdminLink.h"

namespace vnt::test {
namespace {

using namespace std::chrono_literals;
using Messages = std::vector<std::string>;

// Drives a real server process through AdminClient and AdminSession and compares the complete list
// of messages that each exchange returns. Every test gets its own server, and the constructor
// connects through Reconnect, which a test calls again after the server has ended its connection.
// Exchange collects notices as well as replies, so a notice left waiting would show up in a later
// comparison; RegisterAnna therefore takes its own. Within a test the exchanges build on each
// other's server state, so their order matters.
class AdminCommandsIntegrationTest : public ::testing::Test {
  protected:
    AdminCommandsIntegrationTest() { Reconnect(); }

    // The session was built on *client, so it goes before the client is replaced. The assignment
    // then destroys the old client, which lets the server see its end before Connect is tried.
    void Reconnect() {
        session.reset();
        client = std::make_unique<AdminClient>(std::make_unique<SocketChannel>(server.PipePath()));
        // Only Busy is retried, with 10 ms between attempts and so for about two seconds at most;
        // any other failure is rethrown at once. Each retry starts with a fresh client and
        // channel.
        for (int attempt = 0;; ++attempt) {
            try {
                client->Connect(5s);
                break;
            } catch (const AdminError& error) {
                // The server may not have noticed the previous manager's end yet.
                if (error.Failure() != AdminFailure::Busy || attempt > 200) throw;
                std::this_thread::sleep_for(10ms);
                client = std::make_unique<AdminClient>(
                    std::make_unique<SocketChannel>(server.PipePath()));
            }
        }
        session = std::make_unique<AdminSession>(*client, 10s);
    }
    Messages Exchange(const Messages& commands) { return session->Exchange(commands); }
    std::string Port() { return std::to_string(server.TcpPort()); }
    // A workstation client registered as WG\PC1\anna; stays connected while it lives. The
    // notice of its registration is taken.
    std::unique_ptr<client::WorkstationClient> RegisterAnna() {
        auto workstation =
            std::make_unique<client::WorkstationClient>("127.0.0.1", server.TcpPort(), 10s);
        workstation->Authenticate("");
        EXPECT_EQ(workstation->Register({"8.1.0", "PC1", "WG", "anna"}).code, 232);
        workstation->Version();  // the registration, its notice included, is done
        // An exchange without commands just collects what is waiting, here the registration
        // notice.
        EXPECT_EQ(Exchange({}), Messages{"cladd:127.0.0.1;1;1;WG\\PC1\\anna;;8.1.0;;;1;0;"});
        return workstation;
    }

    // Declared first so that it is running before the constructor connects, and destroyed last,
    // after session and client.
    ServerProcess server;
    std::unique_ptr<AdminClient> client;
    std::unique_ptr<AdminSession> session;
};

// All cases share one server and one connection, so settings such as the password carry over to
// later rows. Ignored commands are paired with a query, whose lone reply shows that they had no
// effect: "SETPORT:1" leaves getport at the old port.
TEST_F(AdminCommandsIntegrationTest, MatchingRulesAndArguments) {
    const struct Case {
        const char* what;
        Messages commands;
        Messages expected;
    } cases[] = {
        {"bare keyword in capitals", {"GETPORT"}, {"getport:" + Port()}},
        {"colon keyword in capitals is ignored", {"SETPORT:1", "getport"}, {"getport:" + Port()}},
        {"keyword without its colon is ignored", {"setport", "getport"}, {"getport:" + Port()}},
        {"a password holding another keyword",
         {"setpass:setdolog:0", "getpass", "getdolog"},
         {"getpass:setdolog:0", "getdolog:1"}},
        {"the current port does nothing", {"setport:" + Port()}, {}},
        {"an unknown ID is not blocked", {"block:WG\\PC9\\nobody"}, {}},
        {"an empty client list sends nothing", {"cllist"}, {}},
        {"old manager", {"getcompatible:8.0.11"}, {"notcompatible"}},
        {"new manager", {"getcompatible:8.0.12"}, {"compatible"}},
        {"restart echoes the command as received",
         {"Restart"},
         {"stop", "gettcpok:1", "start", "Restart:OK"}},
        {"client count echoes the command as received", {"CLCOUNT"}, {"CLCOUNT:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Exchange(c.commands), c.expected);
    }
    // The block command for an unknown ID sends no reply, so the log is the evidence that it was
    // handled.
    EXPECT_TRUE(server.WaitForLog("Client not found: WG\\PC9\\nobody"));
}

TEST_F(AdminCommandsIntegrationTest, TheCurrentPortNeitherSavesNorRestarts) {
    const std::string config = server.ReadConfig();
    EXPECT_EQ(Exchange({"setport:" + Port()}), Messages{});
    EXPECT_EQ(server.ReadConfig(), config);
    EXPECT_EQ(server.ReadLog().find("TCP Server stopping"), std::string::npos);
}

TEST_F(AdminCommandsIntegrationTest, SetFileInModeZeroNeedsAnExistingFolderUnlikeModesOneAndTwo) {
    const std::string missing = (server.DataDir() / "no-such-folder" / "team.vtp").string();
    // Remembers the current file, so that the refused setfile can be shown to leave it unchanged.
    const Messages before = Exchange({"getfile"});
    EXPECT_EQ(Exchange({"setfile:" + missing, "getfile"}), (Messages{"setfile:nofile", before[0]}));
    for (const char* mode : {"1", "2"}) {
        SCOPED_TRACE(mode);
        // Moves to a file in the existing data folder first, so that in both rounds the next
        // setfile names a different path; after the first round the setting is still the missing
        // one. The replies are taken here and not compared.
        Exchange({std::string("setfilemode:") + mode,
                  "setfile:" + server.DataDir().string() + "/x.vtp"});
        EXPECT_EQ(Exchange({"setfile:" + missing, "getfile"}),
                  (Messages{"getfilestats:0;", "setfile:OK", "getfile:" + missing}));
    }
}

TEST_F(AdminCommandsIntegrationTest, ANewIdRuleEmptiesTheBlockList) {
    auto anna = RegisterAnna();
    // The blocked entry comes back without address and version, and its last two flags change from
    // 1;0 to 0;1.
    EXPECT_EQ(Exchange({"block:WG\\PC1\\anna"}), Messages{"cladd:;1;1;WG\\PC1\\anna;;;;;0;1;"});
    // This setting causes no restart and keeps the blocked entry. The change to 1 below restarts
    // the server, and the list is empty afterwards.
    EXPECT_EQ(Exchange({"sameusers:2"}), Messages{});
    EXPECT_EQ(Exchange({"cllist"}), Messages{"cladd:;1;1;WG\\PC1\\anna;;;;;0;1;"});
    EXPECT_EQ(Exchange({"sameusers:1"}), (Messages{"stop", "gettcpok:1", "start"}));
    EXPECT_EQ(Exchange({"cllist"}), Messages{});
    EXPECT_EQ(Exchange({"getsameusers"}), Messages{"getsameusers:1"});
}

TEST_F(AdminCommandsIntegrationTest, AnOutOfRangeFileModeEndsTheConnection) {
    EXPECT_THROW(Exchange({"setfilemode:3"}), AdminError);
    // The old session is useless once its connection has ended. The new one shows that the server
    // lives on and that mode 3 was not stored.
    Reconnect();
    EXPECT_EQ(Exchange({"getfilemode"}), Messages{"getfilemode:0"});
}

// Holds a TCP port on every IPv4 address, as another program would.
class PortHolder {
  public:
    // The zeroed sockaddr_in leaves the address at INADDR_ANY, which covers all IPv4 addresses.
    // The port counts as held only if both bind and listen succeed.
    explicit PortHolder(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        held_ = ::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(fd_.Get(), 1) == 0;
    }
    bool Held() const { return held_; }

  private:
    // Owns the socket, so the port is free again when the holder goes out of scope.
    UniqueFd fd_;
    bool held_ = false;
};

TEST_F(AdminCommandsIntegrationTest, AFreePortSearchSkipsAPortHeldByAnotherProgram) {
    const int held = FreeTcpPort();
    PortHolder holder(held);
    // FreeTcpPort only names a port, and something else could take it before the holder binds, so
    // this is checked first.
    ASSERT_TRUE(holder.Held());
    // The server gives up its old port before trying the new one, so a failed bind leaves it
    // stopped and no "start" follows.
    EXPECT_EQ(Exchange({"setport:" + std::to_string(held)}), (Messages{"stop", "gettcpok:0"}));

    // The wizard's search: the next port, and the next, until the server reports it bound.
    int port = held;
    std::string status = "0";
    // The bound of 50 ports ends the search on a machine where none can be bound; the assertion
    // below then reports it.
    while (status == "0" && port < held + 50) {
        ++port;
        // Just the status message is picked out; substr(9) drops the nine characters of
        // "gettcpok:".
        for (const std::string& message : Exchange({"setport:" + std::to_string(port)}))
            if (message.starts_with("gettcpok:")) status = message.substr(9);
    }
    ASSERT_EQ(status, "1");
    // Back to the port it had, then the port found, as the wizard confirms it.
    EXPECT_EQ(Exchange({"setport:" + std::to_string(held)}), (Messages{"stop", "gettcpok:0"}));
    // No "stop" this time: the failed change before it had already left the server stopped.
    EXPECT_EQ(Exchange({"setport:" + std::to_string(port)}), (Messages{"gettcpok:1", "start"}));
    EXPECT_EQ(Exchange({"getport", "gettcpok"}),
              (Messages{"getport:" + std::to_string(port), "gettcpok:1"}));
    // Connecting as a workstation shows that the reported port really serves clients.
    client::WorkstationClient workstation("127.0.0.1", port, 10s);  // greets with 204
}

}  // namespace
}  // namespace vnt::test
