// SPDX-License-Identifier: GPL-3.0-or-later
// vntadmin against the real vntserver: locally, through the pipe bridge with an ssh stand-in,
// and the bridge itself through a pair of pipes.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <future>
#include <sstream>

#include "adminsocket/AdminError.h"
#include "client/admin/AdminClient.h"
#include "client/admin/AdminSession.h"
#include "client/admin/ProcessChannel.h"
#include "client/workstation/WorkstationClient.h"
#include "tests/integration/adminpipe/AdminLink.h"
#include "tests/support/RunProgram.h"

namespace vnt::test {
namespace {

using namespace std::chrono_literals;
using Messages = std::vector<std::string>;

// Runs the vntadmin program as a child process against a server started for each test, and
// compares its printed text, its exit code and the effects left in the server's files. Local
// reaches the server through its pipe path, Remote through a shell script that takes the place of
// ssh, and both end in Admin. The last two tests leave vntadmin out and drive the bridge process
// from this process. Where a test needs a client or a lock, RegisterAnna provides a workstation
// that stays connected while the returned object is held. The server takes one manager at a time,
// so a connection opened by ConnectManager makes other commands fail as busy until it is gone.
constexpr int kCommandFailed = 1, kNoServer = 3, kBusy = 4, kNotAllowed = 5, kTimedOut = 6;

// The words of the table row that starts with id.
Messages RowOf(const std::string& table, const std::string& id) {
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        // The added space keeps an ID from matching a longer one that begins with it, so
        // WG\PC1\anna does not find the row of WG\PC1\anna2.
        if (!line.starts_with(id + " ")) continue;
        Messages words;
        // Splitting on white space gives no word for a blank cell. A row with blank cells is
        // therefore shorter than the table is wide, and the words after the blank move forward.
        std::istringstream split(line);
        for (std::string word; split >> word;) words.push_back(word);
        return words;
    }
    // Without a matching row the result is empty, which fails a comparison with an expected row.
    return {};
}

// GoogleTest builds a new fixture object for each test, so settings, clients and files changed by
// one test do not reach the next.
class VntAdminIntegrationTest : public ::testing::Test {
  protected:
    // The time-out also serves as a way to end a command that would run on by itself, as the log
    // follower does.
    ProgramResult Admin(std::vector<std::string> arguments,
                        std::vector<std::string> environment = {},
                        std::chrono::milliseconds timeout = 30s) {
        arguments.insert(arguments.begin(), VNTADMIN_PATH);
        return RunProgram(arguments, environment, {}, timeout);
    }
    ProgramResult Local(std::vector<std::string> command) {
        // The pipe option goes in front of the command, so callers may begin their list with
        // further global options such as --timeout before the command word.
        command.insert(command.begin(), {"--pipe", server.PipePath().string()});
        return Admin(command);
    }
    // vntadmin --host with an ssh stand-in that runs the bridge here, on socket.
    ProgramResult Remote(std::vector<std::string> command, const std::filesystem::path& socket) {
        const auto script = folder / "fake-ssh";
        // The loop drops words until it meets vntserver, and the shift after it drops that word
        // too. A call ending in "server.example vntserver pipe-bridge" thus runs the real binary
        // with "pipe-bridge --pipe" and the socket. With exec the bridge takes over the shell's
        // standard streams and its exit code. The stream is a temporary, so the script is closed
        // and complete at the end of this statement, before anything runs it.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "# Stands in for ssh: drops its options and the host and runs\n"
                                 "# the remote command here.\n"
                                 "while [ \"$1\" != vntserver ]; do shift; done\n"
                                 "shift\n"
                                 "exec \"$VNTSERVER_BINARY\" \"$@\" --pipe \"$BRIDGE_SOCKET\"\n";
        std::filesystem::permissions(script, std::filesystem::perms(0755));
        command.insert(command.begin(), {"--host", "server.example"});
        // The script reads the binary and the socket from the environment, so its text is the same
        // for each call and paths need no quoting inside it.
        return Admin(command, {"VANTOR_SSH=" + script.string(),
                               "VNTSERVER_BINARY=" + ServerProcess::Binary().string(),
                               "BRIDGE_SOCKET=" + socket.string()});
    }
    std::unique_ptr<client::WorkstationClient> RegisterAnna() {
        auto workstation =
            std::make_unique<client::WorkstationClient>("127.0.0.1", server.TcpPort(), 10s);
        workstation->Authenticate("");
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one. A refused registration is reported, and the function goes on.
        EXPECT_EQ(workstation->Register({"8.1.0", "PC1", "WG", "anna"}).code, 232);
        workstation->Version();
        return workstation;
    }

    ServerProcess server;
    TempFolder folder;
};

TEST_F(VntAdminIntegrationTest, StatusSummarisesTheServer) {
    ProgramResult result = Local({"status"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(
        result.out.find("TCP server:       running, port " + std::to_string(server.TcpPort())),
        std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("UDP port:         " + std::to_string(server.UdpPort())),
              std::string::npos);
    EXPECT_NE(result.out.find("Password:         not set"), std::string::npos);
}

TEST_F(VntAdminIntegrationTest, SettingsAreChangedSavedAndReadBack) {
    // The value is checked in three places: the command's own output, the server's configuration
    // file, and a second vntadmin run that asks the server afresh.
    ProgramResult set = Local({"set", "backupcount", "4"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out, "backupcount = 4\n");
    EXPECT_NE(server.ReadConfig().find("BackupCount=4"), std::string::npos);
    EXPECT_EQ(Local({"get", "backupcount"}).out, "4\n");
    // Exit code 2 marks a value that is not accepted. The following get shows that the refused
    // value left the old setting in place.
    EXPECT_EQ(Local({"set", "filemode", "3"}).exitCode, 2);
    EXPECT_EQ(Local({"get", "filemode"}).out, "0\n");
}

TEST_F(VntAdminIntegrationTest, ThePasswordIsShownOnlyWhenAskedFor) {
    ProgramResult set = Local({"set", "pass", "Hidden-Pass-77"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    // Neither the answer to set nor the status may print the password, since such output easily
    // ends up in logs and terminals. Asking for it by name is the one case here that shows it.
    EXPECT_EQ(set.out.find("Hidden-Pass-77"), std::string::npos);
    ProgramResult status = Local({"status"});
    EXPECT_EQ(status.out.find("Hidden-Pass-77"), std::string::npos);
    EXPECT_NE(status.out.find("Password:         set, typed by the user"), std::string::npos)
        << status.out;
    EXPECT_EQ(Local({"get", "pass"}).out, "Hidden-Pass-77\n");
    // The configuration file must not hold the password as plain text either.
    EXPECT_EQ(server.ReadConfig().find("Hidden-Pass-77"), std::string::npos);
}

TEST_F(VntAdminIntegrationTest, ClientsRightsBlocksAndRemoval) {
    auto anna = RegisterAnna();
    ProgramResult clients = Local({"clients"});
    ASSERT_EQ(clients.exitCode, 0) << clients.err;
    EXPECT_EQ(RowOf(clients.out, "WG\\PC1\\anna"),
              (Messages{"WG\\PC1\\anna", "127.0.0.1", "yes", "yes", "8.1.0", "yes", "no", "no"}))
        << clients.out;
    // The latest file column follows a download.
    anna->GetFile(false, [](std::string_view) {});
    // The last word of the row is the latest file column, which was "no" before the download.
    EXPECT_EQ(RowOf(Local({"clients"}).out, "WG\\PC1\\anna").back(), "yes");

    EXPECT_EQ(Local({"revoke", "write", "WG\\PC1\\anna"}).out,
              "WG\\PC1\\anna: write access revoked\n");
    // The ID is given in lower case on purpose. An unknown client would make the command fail, so
    // exit code 0 shows that the lookup ignores case.
    EXPECT_EQ(Local({"grant", "config", "wg\\pc1\\anna"}).exitCode, 0);
    EXPECT_EQ(Local({"remove", "WG\\PC1\\anna"}).exitCode, kCommandFailed);  // connected
    // A client the server has not seen cannot be blocked; the command fails instead of creating an
    // entry.
    EXPECT_EQ(Local({"block", "WG\\PC9\\nobody"}).exitCode, kCommandFailed);

    EXPECT_EQ(Local({"block", "WG\\PC1\\anna"}).out, "WG\\PC1\\anna: blocked\n");
    EXPECT_EQ(RowOf(Local({"clients"}).out, "WG\\PC1\\anna"),
              (Messages{"WG\\PC1\\anna", "yes", "yes", "no", "yes"}));
    EXPECT_EQ(Local({"unblock", "WG\\PC1\\anna"}).out, "WG\\PC1\\anna: unblocked\n");
    // The same command failed while the client was connected. The local object still exists here,
    // so it is the block that ended the connection, and lifting the block does not bring it back.
    EXPECT_EQ(Local({"remove", "WG\\PC1\\anna"}).out, "WG\\PC1\\anna: removed\n");
    EXPECT_EQ(Local({"clients"}).out, "No clients.\n");
}

TEST_F(VntAdminIntegrationTest, BackupsRestoreAndLockRelease) {
    const std::filesystem::path file = server.DefaultPhraseFile();
    // The backup is made by hand in the folder beside the phrase file, so its name, size and
    // content are known without a save through the server.
    const std::filesystem::path backup =
        file.parent_path() / "Vantor Backup" / "phrases_2026.01.01 10-00-00.vtp.bak";
    std::filesystem::create_directories(backup.parent_path());
    std::ofstream(file) << "current";
    std::ofstream(backup) << "restored";
    auto anna = RegisterAnna();
    ASSERT_EQ(anna->TryFileMod().code, 200);

    const ProgramResult listed = Local({"backups"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    // The text "restored" has eight characters, hence the size 8 between the column gaps.
    EXPECT_NE(listed.out.find(backup.filename().string() + "  8  "), std::string::npos)
        << listed.out;
    EXPECT_EQ(Local({"restore", backup.filename().string(), "--yes"}).exitCode, kCommandFailed)
        << "anna holds the lock";
    // Naming somebody other than the holder fails and leaves the lock alone, which is why the
    // release for anna below still finds it.
    EXPECT_EQ(Local({"release-lock", "WG\\PC1\\bob"}).exitCode, kCommandFailed);
    EXPECT_EQ(Local({"release-lock", "WG\\PC1\\anna"}).out,
              "edit lock of WG\\PC1\\anna released\n");

    // The lock is gone by now, so this refusal comes from the missing confirmation alone. The
    // error text must name --yes, and the phrase file must be unchanged.
    const ProgramResult unasked = Local({"restore", backup.filename().string()});
    EXPECT_EQ(unasked.exitCode, kCommandFailed) << "standard input is no terminal";
    EXPECT_NE(unasked.err.find("--yes"), std::string::npos) << unasked.err;
    EXPECT_EQ(ReadFile(file), "current");
    EXPECT_EQ(Local({"restore", backup.filename().string(), "--yes"}).out,
              "phrase file restored from " + backup.filename().string() + "\n");
    EXPECT_EQ(ReadFile(file), "restored");
}

TEST_F(VntAdminIntegrationTest, StopStartAndRestart) {
    EXPECT_EQ(Local({"stop"}).out, "TCP server stopped\n");
    // The state is asked for over the pipe, which keeps working while the TCP server is stopped.
    EXPECT_EQ(Local({"get", "running"}).out, "stop\n");
    EXPECT_EQ(Local({"start"}).out, "TCP server running\n");
    EXPECT_EQ(Local({"restart"}).out, "TCP server running\n");
    // Three messages are sent and two lines come back: "hello" brings no output, and the upper
    // case request is answered under its lower case name.
    ProgramResult raw = Local({"raw", "getudpport", "hello", "GETFILEMODE"});
    EXPECT_EQ(raw.out, "getudpport:" + std::to_string(server.UdpPort()) + "\ngetfilemode:0\n");
}

TEST_F(VntAdminIntegrationTest, LogPrintsTheLogAndFollowPrintsNewLinesOnce) {
    ProgramResult log = Local({"log"});
    ASSERT_EQ(log.exitCode, 0) << log.err;
    EXPECT_NE(log.out.find(": Service started\n"), std::string::npos);

    // The follower does not end by itself, so it runs on another thread until its four second
    // limit. The test waits for it with get, which keeps the captured fixture alive for the whole
    // run.
    auto follow = std::async(std::launch::async, [this] {
        return Admin({"--pipe", server.PipePath().string(), "log", "--follow"}, {}, 4s);
    });
    // The pause lets the follower start and print the existing log first. The connection made
    // after it then adds a line while about two and a half seconds of the follower's time remain.
    std::this_thread::sleep_for(1500ms);
    client::WorkstationClient workstation("127.0.0.1", server.TcpPort(), 10s);
    ProgramResult followed = follow.get();  // ended by the time-out
    size_t first = followed.out.find(": Service started\n");
    EXPECT_NE(first, std::string::npos);
    // The second search starts one character past the first hit. Finding nothing shows that
    // following adds new lines without printing the old ones again.
    EXPECT_EQ(followed.out.find(": Service started\n", first + 1), std::string::npos);
    EXPECT_NE(followed.out.find("TCP CONNECT ("), std::string::npos) << followed.out;
}

TEST_F(VntAdminIntegrationTest, FailuresHaveTheirOwnExitCodes) {
    ProgramResult none = Admin({"--pipe", (folder / "nothing").string(), "status"});
    EXPECT_EQ(none.exitCode, kNoServer);
    EXPECT_NE(none.err.find("no server"), std::string::npos);

    {
        // The inner block ends this connection before the commands below; otherwise they would be
        // refused as busy and not reach the key handling.
        auto manager = ConnectManager(server.PipePath());
        ProgramResult busy = Local({"status"});
        EXPECT_EQ(busy.exitCode, kBusy);
        EXPECT_NE(busy.err.find("another manager"), std::string::npos);
    }

    // Frames under another key decode to messages the server does not know.
    ProgramResult wrongKey =
        Local({"--pipe-key", "ABCDEFGHIJKLMNOPQR", "--timeout", "1", "get", "port"});
    EXPECT_EQ(wrongKey.exitCode, kTimedOut) << wrongKey.err;
    EXPECT_NE(wrongKey.err.find("pipe key"), std::string::npos);
    // A key of unsuitable length is rejected as a usage error with code 2, unlike the well-formed
    // but different key above, which ends in a time-out.
    ProgramResult badKey = Local({"--pipe-key", "short", "get", "port"});
    EXPECT_EQ(badKey.exitCode, 2);
}

TEST_F(VntAdminIntegrationTest, ASilentServerIsATimeOut) {
    // Something that accepts and says OK, then never answers.
    const auto path = folder / "silent";
    // A SOCK_SEQPACKET socket keeps message boundaries, so the greeting arrives as one record.
    int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte is held back, so the path stays terminated even if
    // strncpy fills the rest.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // accept blocks, and so does the vntadmin run below, so the two need separate threads. The
    // socket is already listening, so it does not matter which of them gets going first.
    auto accepted = std::async(std::launch::async, [listener] {
        int peer = ::accept(listener, nullptr, nullptr);
        ::send(peer, "VNTPIPE 1 OK", 12, MSG_NOSIGNAL);
        // The peer is handed back open and closed after the check. Closing it here would show
        // vntadmin an ended connection instead of a silent one.
        return peer;
    });
    ProgramResult silent = Admin({"--pipe", path.string(), "--timeout", "1", "get", "port"});
    EXPECT_EQ(silent.exitCode, kTimedOut);
    ::close(accepted.get());
    ::close(listener);
}

TEST_F(VntAdminIntegrationTest, AUserOutsideTheAdminGroupIsNotAllowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run vntadmin as another user";
    const auto pipeFolder = server.PipePath().parent_path();
    // Both folders and the socket are opened to everyone, so file permissions no longer stop the
    // other user. The refusal must then come from the server's own check of the user ID, which the
    // log line confirms.
    std::filesystem::permissions(pipeFolder.parent_path(), std::filesystem::perms(0755));
    std::filesystem::permissions(pipeFolder, std::filesystem::perms(0755));
    std::filesystem::permissions(server.PipePath(), std::filesystem::perms(0666));
    // User and group are both changed and the extra groups dropped, so no membership inherited
    // from root can let the process in.
    ProgramResult refused =
        RunProgram({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", VNTADMIN_PATH,
                    "--pipe", server.PipePath().string(), "status"});
    EXPECT_EQ(refused.exitCode, kNotAllowed) << refused.err;
    EXPECT_TRUE(server.WaitForLog("Admin connection refused for user id 65534"));
}

TEST_F(VntAdminIntegrationTest, HostGoesThroughThePipeBridge) {
    ProgramResult status = Remote({"status"}, server.PipePath());
    ASSERT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("TCP server:       running"), std::string::npos);
    EXPECT_EQ(Remote({"set", "logsize", "64"}, server.PipePath()).out, "logsize = 64\n");

    // The bridge is what finds no server here, and later a busy one. vntadmin must still end with
    // the same codes as for a local pipe.
    EXPECT_EQ(Remote({"status"}, folder / "nothing").exitCode, kNoServer);
    auto manager = ConnectManager(server.PipePath());
    EXPECT_EQ(Remote({"status"}, server.PipePath()).exitCode, kBusy);
}

TEST_F(VntAdminIntegrationTest, ThePipeBridgeRelaysBytesThroughAPairOfPipes) {
    ProcessChannel bridge(
        {ServerProcess::Binary().string(), "pipe-bridge", "--pipe", server.PipePath().string()});
    EXPECT_EQ(bridge.Connect(10s), "VNTPIPE 1 OK");
    // Both messages go out in one write, and a pipe keeps no boundaries, so the bridge has to tell
    // them apart itself.
    bridge.Write(ManagerMessage(HandBuiltFrame("getport")) +
                 ManagerMessage(HandBuiltFrame("getfilemode")));
    const std::string expected = HandBuiltFrame("getport:" + std::to_string(server.TcpPort())) +
                                 HandBuiltFrame("getfilemode:0");
    std::string received;
    // A read may return part of an answer or several at once, so the bytes are collected until the
    // expected length is reached. If reading yields nothing the loop stops, and the comparison
    // below shows what had arrived.
    while (received.size() < expected.size()) {
        std::optional<std::string> bytes = bridge.Read(10s);
        if (!bytes) break;
        received += *bytes;
    }
    EXPECT_EQ(received, expected);
}

TEST_F(VntAdminIntegrationTest, AManagerSessionWorksOverTheBridge) {
    AdminClient client(std::make_unique<ProcessChannel>(std::vector<std::string>{
        ServerProcess::Binary().string(), "pipe-bridge", "--pipe", server.PipePath().string()}));
    client.Connect(10s);
    AdminSession session(client, 10s);
    // The answers are compared in the order of the requests. The compatibility question is
    // answered with a bare word, not with the request's name in front.
    EXPECT_EQ(session.Exchange({"getcompatible:8.1.0", "getfilemode"}),
              (Messages{"compatible", "getfilemode:0"}));
}

}  // namespace
}  // namespace vnt::test
