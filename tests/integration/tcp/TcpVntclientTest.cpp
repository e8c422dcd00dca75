// SPDX-License-Identifier: GPL-3.0-or-later
// vntclient end to end against the real vntserver: the workstation commands and every exit
// code a script may meet.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "tests/support/RunProgram.h"
#include "tests/support/ServerTraffic.h"
#include "tests/support/TempFolder.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

// Runs the vntclient program as a separate process against a live vntserver and judges it as a
// script would, by exit code, printed text and the files it leaves. Arguments are put together in
// a fixed order: program and server address first, then the identity options, then the command
// with its own arguments. One-shot commands run to their end before the test goes on, while lock
// and watch run in the background until a signal stops them. Where a refusal depends on server
// state, the test sets that state up first, through the configuration, the phrase file or a second
// client.
ProgramResult Vntclient(const ServerProcess& server, std::vector<std::string> arguments) {
    std::vector<std::string> command = {VNTCLIENT_PATH, "--host", "127.0.0.1", "--port",
                                        std::to_string(server.TcpPort())};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command);
}

// Computer and workgroup are fixed, so the user name alone tells clients apart. The "same ID
// connected" case relies on this: As("holder") yields the ID that the registered holder already
// has.
std::vector<std::string> As(const std::string& user, std::vector<std::string> arguments) {
    std::vector<std::string> all = {"--user", user, "--computer", "PC", "--workgroup", "WG"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

TEST(TcpVntclientTest, PutOnOneWorkstationGetOnAnother) {
    ServerProcess server;
    TempFolder local;
    WriteFile(local / "mine.vtp", "phrases written on anna's computer");
    const ProgramResult put = Vntclient(server, As("anna", {"put", (local / "mine.vtp").string()}));
    EXPECT_EQ(put.exitCode, 0) << put.err;
    // The text is 34 characters long and is stored without an added line end, so the count is
    // exact.
    EXPECT_NE(put.out.find("34 bytes uploaded"), std::string::npos) << put.out;
    EXPECT_EQ(ReadFile(server.DefaultPhraseFile()), "phrases written on anna's computer");

    const std::string copy = (local / "copy.vtp").string();
    const ProgramResult get = Vntclient(server, As("bob", {"get", copy}));
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(ReadFile(copy), "phrases written on anna's computer");
    // Nothing changed on the server since the first get, so this one succeeds without a download.
    // With --reload the same content is fetched again.
    const ProgramResult again = Vntclient(server, As("bob", {"get", copy}));
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.out.find("unchanged"), std::string::npos) << again.out;
    const ProgramResult reload = Vntclient(server, As("bob", {"get", "--reload", copy}));
    EXPECT_EQ(reload.exitCode, 0);
    EXPECT_NE(reload.out.find("bytes downloaded"), std::string::npos) << reload.out;

    const ProgramResult status = Vntclient(server, As("bob", {"status"}));
    EXPECT_EQ(status.exitCode, 0);
    // Compared as one string, so the order of the three lines counts too. "file: free" also shows
    // that the finished put left no lock behind.
    EXPECT_NE(status.out.find("file: free\nwrite access: yes\nconfig access: yes\n"),
              std::string::npos)
        << status.out;
    // Passes no identity options: version works without a user.
    const ProgramResult version = Vntclient(server, {"version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "8.1.0\n");
    // The copy shares its folder with mine.vtp, so a count of one means that the downloads left no
    // temporary file there.
    EXPECT_TRUE(LeftoverFiles(fs::path(copy)).size() == 1) << "only mine.vtp beside the copy";
}

TEST(TcpVntclientTest, CommandLineMistakesAndHelp) {
    ServerProcess server;
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{}, 1},
        {{"frobnicate"}, 1},
        {{"get"}, 1},
        {{"--port", "x", "status"}, 1},
        {{"--pipe-key", "short", "status"}, 1},
        {{"--help"}, 0},
        {{"watch", "--help"}, 0},
    };
    for (const Case& c : cases) {
        // Built without Vntclient(), which would add host and port and so spoil the case with no
        // arguments at all.
        const ProgramResult result = RunProgram([&] {
            std::vector<std::string> command = {VNTCLIENT_PATH};
            command.insert(command.end(), c.arguments.begin(), c.arguments.end());
            return command;
        }());
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        // Help belongs on standard output, a mistake on standard error, so a script can keep the
        // two apart.
        EXPECT_FALSE((c.exitCode == 0 ? result.out : result.err).empty());
    }
}

TEST(TcpVntclientTest, RefusalsHaveTheirOwnExitCodes) {
    ServerProcess server;
    TempFolder local;
    WriteFile(local / "mine.vtp", "content");
    const std::string mine = (local / "mine.vtp").string();
    // Must stay connected with the lock through the whole loop: the cases for the same ID and for
    // the busy file depend on it.
    auto holder = Registered(server, "holder");
    ASSERT_EQ(holder->TryFileMod().code, 200);

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    // The put of absent.vtp ends with 12 although the lock is taken, which would give 8, so the
    // missing local file is what gets reported.
    const Case cases[] = {
        {"same ID connected", As("holder", {"status"}), 6, "already connected"},
        {"busy", As("anna", {"put", mine}), 8, "being edited by " + IDOf("holder")},
        {"lock busy", As("anna", {"lock"}), 8, "being edited by"},
        {"incompatible", As("anna", {"--client-version", "8.0.118", "status"}), 4, "8.0.118"},
        {"missing local file", As("anna", {"put", (local / "absent.vtp").string()}), 12,
         "absent.vtp"},
        {"local folder missing", As("anna", {"get", (local / "no" / "x.vtp").string()}), 12,
         "x.vtp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult result = Vntclient(server, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // The first line break must be the last character. For "abc" and a line break, both sides
        // are 3. Empty output would also compare equal, but the message check before it rules that
        // out.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    }

    AdminMonitor manager(server);
    manager.Send("block:" + IDOf("holder"));
    // The block command travels over another channel than the client's connection, so its log line
    // is awaited before the next attempt. The same user and command that gave 6 above now give 5.
    ASSERT_TRUE(server.WaitForLog("Blocking client: " + IDOf("holder")));
    const ProgramResult blocked = Vntclient(server, As("holder", {"status"}));
    EXPECT_EQ(blocked.exitCode, 5) << blocked.err;

    // Nothing is expected to listen on a port that was just found free, so the connection itself
    // fails.
    const ProgramResult unreachable =
        RunProgram({VNTCLIENT_PATH, "--port", std::to_string(FreeTcpPort()), "status"});
    EXPECT_EQ(unreachable.exitCode, 2) << unreachable.err;
}

TEST(TcpVntclientTest, PasswordRefusals) {
    ServerProcess server(WithConfig({{"Network", "Password", "right one"}}));
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    // A missing password and a wrong one share exit code 3. The right one contains a space and has
    // to arrive as a single argument.
    const Case cases[] = {
        {As("anna", {"status"}), 3},
        {As("anna", {"--password", "wrong", "status"}), 3},
        {As("anna", {"--password", "right one", "status"}), 0},
    };
    for (const Case& c : cases) {
        const ProgramResult result = Vntclient(server, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    }
}

TEST(TcpVntclientTest, FileStateRefusals) {
    TempFolder local;
    WriteFile(local / "mine.vtp", "content");
    const std::string mine = (local / "mine.vtp").string();
    {
        // Each block has its own server, which ends with the block, so the three configurations
        // cannot affect each other.
        ServerProcess server(WithConfig({{"Clients", "DefaultWriteAccess", "0"}}));
        const ProgramResult result = Vntclient(server, As("anna", {"put", mine}));
        EXPECT_EQ(result.exitCode, 10) << result.err;
    }
    {
        ServerProcess server;
        // Written first, since the chmod that follows takes the write permission away. The refused
        // put must leave this content untouched.
        WriteFile(server.DefaultPhraseFile(), "protected");
        ::chmod(server.DefaultPhraseFile().c_str(), 0444);
        const ProgramResult result = Vntclient(server, As("anna", {"put", mine}));
        EXPECT_EQ(result.exitCode, 9) << result.err;
        EXPECT_EQ(ReadFile(server.DefaultPhraseFile()), "protected");
    }
    {
        ServerProcess server(WithConfig({{"File", "FileMode", "1"}}));
        const ProgramResult result =
            Vntclient(server, As("anna", {"get", (local / "copy.vtp").string()}));
        EXPECT_EQ(result.exitCode, 14) << result.err;
        // The message has to name the phrase file's path on the server, not the local copy.
        EXPECT_NE(result.err.find(server.DefaultPhraseFile().string()), std::string::npos);
    }
}

TEST(TcpVntclientTest, LockHoldsUntilStoppedAndWatchKeepsACopyCurrent) {
    ServerProcess server;
    WriteFile(server.DefaultPhraseFile(), "version 1");
    TempFolder local;
    const std::string copy = (local / "watched.vtp").string();
    const std::string port = std::to_string(server.TcpPort());
    BackgroundProgram watch({VNTCLIENT_PATH, "--host", "127.0.0.1", "--port", port, "--user",
                             "watcher", "watch", copy, "--interval", "1"});
    // Version 1 must be there before the file changes, so that version 2 later proves an update
    // and not just a first download.
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(copy) == "version 1"; }, kReplyTimeout));

    BackgroundProgram lock(
        {VNTCLIENT_PATH, "--host", "127.0.0.1", "--port", port, "--user", "locker", "lock"});
    // The put below has to meet a lock that is already held, so the test stops here if the lock
    // never comes.
    ASSERT_TRUE(WaitUntil(
        [&] { return lock.Output().find("edit lock taken") != std::string::npos; }, kReplyTimeout));
    WriteFile(local / "new.vtp", "version 2");
    EXPECT_EQ(Vntclient(server, As("anna", {"put", (local / "new.vtp").string()})).exitCode, 8);
    // An interrupt is the normal way to end lock, hence exit code 0 and the release message.
    lock.Signal(SIGINT);
    EXPECT_EQ(lock.Wait(), 0) << lock.Output();
    EXPECT_NE(lock.Output().find("edit lock released"), std::string::npos);

    // The put that was refused with 8 now goes through, so the server had given the lock back by
    // the time the process ended.
    EXPECT_EQ(Vntclient(server, As("anna", {"put", (local / "new.vtp").string()})).exitCode, 0);
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(copy) == "version 2"; }, kReplyTimeout));
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(), 0) << watch.Output();
    EXPECT_TRUE(LeftoverFiles(copy).size() == 1) << "only new.vtp beside the copy";
}

}  // namespace
}  // namespace vnt::test
