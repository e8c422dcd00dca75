// SPDX-License-Identifier: GPL-3.0-or-later
// The admin client library: handshake, reply dispatch, client records, exchanges and the ways
// of reaching the socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "adminsocket/AdminError.h"
#include "adminsocket/PipeHandshake.h"
#include "adminsocket/PipePath.h"
#include "client/admin/AdminClient.h"
#include "client/admin/AdminSession.h"
#include "client/admin/BackupRecord.h"
#include "client/admin/ClientRecord.h"
#include "client/admin/ProcessChannel.h"
#include "client/admin/ReplyDispatcher.h"
#include "client/admin/StreamChannel.h"
#include "tests/support/FakeServerChannel.h"
#include "tests/support/OwnedPipe.h"
#include "wire/DecimalText.h"

namespace vnt {
namespace {

using namespace std::chrono_literals;
using Messages = std::vector<std::string>;
using test::FailureOf;
using test::FakeServerChannel;

TEST(BackupRecordTest, SizeAndTimeAreTakenFromTheRightSoTheNameMayHoldSemicolons) {
    // Traced for "odd;name.vtp.bak;0;t": the last semicolon cuts off the time "t", the one before
    // it the size "0", and the rest, with its own semicolon, is the name. A size that is empty,
    // negative or not a number, or an empty name, gives no record; an empty time is accepted.
    const struct Case {
        const char* payload;
        std::optional<std::string> name;
        uint64_t size;
        const char* time;
    } cases[] = {
        {"phrases_a.vtp.bak;120;2026.01.02 10-00-00", "phrases_a.vtp.bak", 120,
         "2026.01.02 10-00-00"},
        {"odd;name.vtp.bak;0;t", "odd;name.vtp.bak", 0, "t"},
        {"a.vtp.bak;7;", "a.vtp.bak", 7, ""},
        {"a.vtp.bak;x;t", std::nullopt, 0, ""},
        {"a.vtp.bak;;t", std::nullopt, 0, ""},
        {"a.vtp.bak;-1;t", std::nullopt, 0, ""},
        {";7;t", std::nullopt, 0, ""},
        {"a.vtp.bak;7", std::nullopt, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const std::optional<BackupRecord> record = ParseBackupRecord(c.payload);
        ASSERT_EQ(record.has_value(), c.name.has_value());
        if (!record) continue;
        EXPECT_EQ(record->name, *c.name);
        EXPECT_EQ(record->size, c.size);
        EXPECT_EQ(record->time, c.time);
    }
}

TEST(BackupRecordTest, EachBackupTakesTheAuthorThatFollowsIt) {
    // A backupby line belongs to the backup line before it. Its fields are the modified time, the
    // time kept with the author, the kind, the address and the name. The name runs to the end and
    // may hold a semicolon, so "WG\PC;anna" stays whole.
    const std::vector<BackupRecord> backups = CollectBackups({
        "backup:c.vtp.bak;3;t3",
        "backupby:2026-12-19T10:00:03Z;2026-12-19T10:00:04Z;admin;;root",
        "cladd:10.0.0.9;1;1;WG\\x;;8.1;;;1;0;",  // a notice between does not matter
        "backup:b.vtp.bak;2;t2",
        "backupby:2026-12-19T10:00:02Z;2026-12-19T10:00:02Z;client;10.0.0.7;WG\\PC;anna",
        "backup:a.vtp.bak;1;t1",
        "backupby:2026-12-19T10:00:01Z;;;;",
        "backup:broken",
        "backupby:2026-12-19T10:00:00Z;2026-12-19T10:00:00Z;admin;;nobody",
        "backup:old.vtp.bak;0;t0",
        "backupsend",
    });
    // "backup:broken" gives no record, so five backup lines make four entries. The assertion keeps
    // the indexes below in range.
    ASSERT_EQ(backups.size(), 4u);
    EXPECT_EQ(backups[0].modified, "2026-12-19T10:00:03Z");
    EXPECT_EQ(backups[0].savedBy, (BackupAuthor{"admin", "root", "", "2026-12-19T10:00:04Z"}));
    EXPECT_EQ(backups[1].savedBy,
              (BackupAuthor{"client", "WG\\PC;anna", "10.0.0.7", "2026-12-19T10:00:02Z"}));
    // The modified time is kept even when the author fields behind it are empty. This also shows
    // that the backupby of the broken record was not put on the last good one, which would then
    // read 10:00:00Z.
    EXPECT_EQ(backups[2].modified, "2026-12-19T10:00:01Z");
    EXPECT_FALSE(backups[2].savedBy) << "an unknown author";
    EXPECT_FALSE(backups[3].savedBy) << "the author of an unreadable record is not passed on";
    EXPECT_EQ(backups[3].modified, "") << "an older server sends no backupby";
}

TEST(PipeHandshakeTest, KnowsOkAndBusyWithOrWithoutTheLineEnd) {
    EXPECT_EQ(ParsePipeHandshake("VNTPIPE 1 OK"), PipeHandshake::Ok);
    EXPECT_EQ(ParsePipeHandshake("VNTPIPE 1 OK\n"), PipeHandshake::Ok);
    EXPECT_EQ(ParsePipeHandshake("VNTPIPE 1 BUSY\r\n"), PipeHandshake::Busy);
    EXPECT_EQ(ParsePipeHandshake("VNTPIPE 2 OK"), PipeHandshake::Unknown);
    EXPECT_EQ(ParsePipeHandshake("vntpipe 1 ok"), PipeHandshake::Unknown);
    EXPECT_EQ(ParsePipeHandshake(""), PipeHandshake::Unknown);
}

// NotTrusted is absent from the list because it shares the code of NotAllowed and would fail the
// check for distinct codes.
TEST(AdminErrorTest, EveryFailureHasItsOwnExitCodeAndBack) {
    std::vector<int> codes;
    for (AdminFailure failure :
         {AdminFailure::CommandFailed, AdminFailure::Usage, AdminFailure::NoServer,
          AdminFailure::Busy, AdminFailure::NotAllowed, AdminFailure::TimedOut,
          AdminFailure::ConnectionLost, AdminFailure::NotInstalled}) {
        int code = ExitCodeOf(failure);
        EXPECT_NE(code, 0);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), code), 0);
        EXPECT_EQ(FailureOfExitCode(code), failure);
        codes.push_back(code);
    }
    EXPECT_FALSE(FailureOfExitCode(0));
    EXPECT_FALSE(FailureOfExitCode(255));
}

// A socket that is not trusted ends the tools as a refusal does; the code reads back as the
// refusal, the one a remote end can tell from it.
TEST(AdminErrorTest, AnUntrustedSocketSharesTheExitCodeOfARefusal) {
    EXPECT_EQ(ExitCodeOf(AdminFailure::NotTrusted), ExitCodeOf(AdminFailure::NotAllowed));
    EXPECT_EQ(FailureOfExitCode(ExitCodeOf(AdminFailure::NotTrusted)), AdminFailure::NotAllowed);
}

TEST(ReplyDispatcherTest, SplitsAtTheFirstColonAndMatchesKeywordsInAnyCase) {
    EXPECT_EQ(SplitReply("getport:1026").keyword, "getport");
    EXPECT_EQ(SplitReply("getport:1026").payload, "1026");
    // The first colon alone splits, so a payload may hold more of them: the time 12:00:01 stays
    // whole.
    EXPECT_EQ(SplitReply("addlog:12:00:01: x").payload, "12:00:01: x");
    EXPECT_EQ(SplitReply("start").keyword, "start");
    EXPECT_EQ(SplitReply("start").payload, "");

    std::vector<std::string> seen;
    ReplyDispatcher dispatcher;
    dispatcher.On("getport", [&](std::string_view payload) {
        seen.push_back("port " + std::string(payload));
    });
    dispatcher.On("start", [&](std::string_view) { seen.push_back("old start"); });
    // Registering START replaces the handler of start, since case does not count. seen must
    // therefore end with "start" and hold no "old start".
    dispatcher.On("START", [&](std::string_view) { seen.push_back("start"); });
    EXPECT_TRUE(dispatcher.Dispatch("GETPORT:7"));
    EXPECT_TRUE(dispatcher.Dispatch("start"));
    EXPECT_FALSE(dispatcher.Dispatch("getudpport:1"));
    EXPECT_FALSE(dispatcher.Dispatch("getportx:1"));
    EXPECT_EQ(seen, (std::vector<std::string>{"port 7", "start"}));
}

TEST(ClientRecordTest, ParsesRecordsLikeAManager) {
    // The fields are the address, two rights, the ID, one that is not compared here, the version,
    // time, money, connected and blocked. A missing or unreadable right counts as true, a missing
    // or unreadable connected or blocked flag as false. Missing time and money become "0", but
    // when present and empty they stay empty, as in ";1;1;WG\\anna;;;;;0;1;".
    struct Case {
        const char* payload;
        ClientRecord expected;
    } cases[] = {
        {"10.0.0.7;1;0;WG\\PC1\\anna;;8.0.20;12;34;1;0;",
         {"10.0.0.7", true, false, "WG\\PC1\\anna", "8.0.20", "12", "34", true, false, {}}},
        {";1;1;WG\\anna;;;;;0;1;", {"", true, true, "WG\\anna", "", "", "", false, true, {}}},
        {";0;0;WG\\anna;;;;;0;1;", {"", false, false, "WG\\anna", "", "", "", false, true, {}}},
        {"10.0.0.7", {"10.0.0.7", true, true, "", "", "0", "0", false, false, {}}},
        {"10.0.0.7;x;y;id;", {"10.0.0.7", true, true, "id", "", "0", "0", false, false, {}}},
        {"ip;1;1;id;;v;t;m;x;y;", {"ip", true, true, "id", "v", "t", "m", false, false, {}}},
        {"ip;1", {"ip", true, true, "", "", "0", "0", false, false, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        ClientRecord got = ParseClientRecord(c.payload);
        EXPECT_EQ(got.IP, c.expected.IP);
        EXPECT_EQ(got.CanWrite, c.expected.CanWrite);
        EXPECT_EQ(got.CanConfig, c.expected.CanConfig);
        EXPECT_EQ(got.ID, c.expected.ID);
        EXPECT_EQ(got.Version, c.expected.Version);
        EXPECT_EQ(got.TimeSaved, c.expected.TimeSaved);
        EXPECT_EQ(got.MoneySaved, c.expected.MoneySaved);
        EXPECT_EQ(got.Connected, c.expected.Connected);
        EXPECT_EQ(got.Blocked, c.expected.Blocked);
    }
}

class AdminSessionTest : public ::testing::Test {
  protected:
    AdminSessionTest() { client.Connect(1s); }

    // Members are built in the order written: the client's channel needs the script and the
    // session needs the client, so the order must stay. Sharing the script lets a test change the
    // server's behaviour after the constructor has connected.
    std::shared_ptr<FakeServerChannel::Script> script =
        std::make_shared<FakeServerChannel::Script>();
    AdminClient client{std::make_unique<FakeServerChannel>(script)};
    AdminSession session{client, 200ms};
};

TEST_F(AdminSessionTest, CollectsEverythingBeforeTheMarkersReply) {
    script->respond = [](const std::string& message) -> Messages {
        if (message == "getport") return {"getport:1026"};
        if (message == "cllist") return {"cladd:a", "cladd:b"};
        return {};
    };
    // setpass:x gets no answer here, so replies cannot be counted off against commands. Instead
    // the session sends ClCount behind the commands and returns what arrives before the reply to
    // it; that reply is left out.
    EXPECT_EQ(session.Exchange({"cllist", "setpass:x", "getport"}),
              (Messages{"cladd:a", "cladd:b", "getport:1026"}));
    EXPECT_EQ(script->received, (Messages{"cllist", "setpass:x", "getport", "ClCount"}));
}

TEST_F(AdminSessionTest, NoticesAfterTheMarkerBelongToTheNextExchange) {
    script->chunk = 4096;  // the marker's reply and the notice come in one read
    script->afterMarker = {"cldel:WG\\PC1\\anna"};
    script->respond = [](const std::string& message) -> Messages {
        if (message == "getport") return {"getport:1026"};
        if (message == "getver") return {"getver:8.1.0"};
        return {};
    };
    EXPECT_EQ(session.Exchange({"getport"}), Messages{"getport:1026"});
    // The notice was read together with the marker's reply of the first exchange. It has to be
    // kept and stand first in this result, or it would be lost.
    EXPECT_EQ(session.Exchange({"getver"}), (Messages{"cldel:WG\\PC1\\anna", "getver:8.1.0"}));
}

TEST_F(AdminSessionTest, TheMarkerIsASpellingNoCommandUses) {
    EXPECT_EQ(AdminSession::EndMarker({"getport"}), "ClCount");
    EXPECT_EQ(AdminSession::EndMarker({"ClCount"}), "cLcOuNt");
    EXPECT_EQ(AdminSession::EndMarker({"ClCount", "cLcOuNt"}), "CLcount");
    script->respond = [](const std::string&) { return Messages{}; };
    // The marker is cLcOuNt here, because ClCount is taken by the command, and a reply repeats the
    // spelling it answers. ClCount:0 is thus an ordinary reply. With the same spelling for both,
    // it would end the exchange with nothing collected.
    EXPECT_EQ(session.Exchange({"ClCount"}), Messages{"ClCount:0"});
}

TEST_F(AdminSessionTest, SilenceIsATimeOut) {
    script->silent = true;
    EXPECT_EQ(FailureOf([&] { session.Exchange({"getport"}); }), AdminFailure::TimedOut);
}

TEST(AdminClientTest, HandshakesOtherThanOkAreRefused) {
    auto busy = std::make_shared<FakeServerChannel::Script>();
    busy->handshake = "VNTPIPE 1 BUSY";
    AdminClient busyClient(std::make_unique<FakeServerChannel>(busy));
    EXPECT_EQ(FailureOf([&] { busyClient.Connect(1s); }), AdminFailure::Busy);

    auto stranger = std::make_shared<FakeServerChannel::Script>();
    stranger->handshake = "SSH-2.0-OpenSSH";
    AdminClient strangerClient(std::make_unique<FakeServerChannel>(stranger));
    EXPECT_EQ(FailureOf([&] { strangerClient.Connect(1s); }), AdminFailure::ConnectionLost);
}

TEST(AdminClientTest, MessagesBeyondTheSocketLimitAreRefusedBeforeSending) {
    auto script = std::make_shared<FakeServerChannel::Script>();
    AdminClient client(std::make_unique<FakeServerChannel>(script));
    client.Connect(1s);
    // The command has 408 characters. The empty received list shows that nothing was sent of it,
    // and the later Send of 259 characters that the client can still be used after the refusal.
    EXPECT_EQ(FailureOf([&] { client.Send("setpass:" + std::string(400, 'x')); }),
              AdminFailure::Usage);
    EXPECT_TRUE(script->received.empty());
    std::string longest = "setfile:/" + std::string(250, 'p');
    EXPECT_LE(AdminClient::WireMessage(longest).size(), AdminClient::kMaxMessageBytes);
    client.Send(longest);
    EXPECT_EQ(script->received, Messages{longest});
}

using Pipe = test::OwnedPipe;

TEST(StreamChannelTest, BytesAfterTheHandshakeLineAreTheFirstRead) {
    Pipe in, out;
    // The handshake and the start of a frame wait in the pipe together, so Connect may read past
    // the line. The surplus must be kept for the first Read, or the frame would lose its
    // beginning.
    ASSERT_TRUE(WriteAll(in.write.Get(), "VNTPIPE 1 OK\n\"abc"));
    StreamChannel channel(std::move(in.read), std::move(out.write));
    EXPECT_EQ(channel.Connect(1s), "VNTPIPE 1 OK");
    EXPECT_EQ(channel.Read(1s), "\"abc");
    // While the write end is open, an empty pipe is mere silence and gives std::nullopt. Once it
    // is closed, the end of the stream gives ConnectionLost, so a caller can tell waiting from a
    // dead connection.
    EXPECT_EQ(channel.Read(50ms), std::nullopt);
    in.write.Reset();
    EXPECT_EQ(FailureOf([&] { channel.Read(1s); }), AdminFailure::ConnectionLost);
}

TEST(StreamChannelTest, AnEndBeforeTheHandshakeMeansNotAllowed) {
    Pipe in, out;
    ASSERT_TRUE(WriteAll(in.write.Get(), "VNTPIPE"));
    // Closing the write end ends the stream in the middle of the handshake line. The same end
    // after a complete handshake is ConnectionLost instead.
    in.write.Reset();
    StreamChannel channel(std::move(in.read), std::move(out.write));
    EXPECT_EQ(FailureOf([&] { channel.Connect(1s); }), AdminFailure::NotAllowed);
}

TEST(ProcessChannelTest, TheHelpersExitCodeExplainsAnEarlyEnd) {
    struct Case {
        const char* script;
        AdminFailure failure;
    } cases[] = {
        {"exit 3", AdminFailure::NoServer},        {"exit 5", AdminFailure::NotAllowed},
        {"exit 255", AdminFailure::NoServer},      {"exit 0", AdminFailure::ConnectionLost},
        {"exit 42", AdminFailure::ConnectionLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The shell prints nothing and exits, so Connect meets the end of the output before any
        // handshake and the exit code decides. StreamChannel has no such code and reports
        // NotAllowed in that place.
        ProcessChannel channel({"sh", "-c", c.script});
        EXPECT_EQ(FailureOf([&] { channel.Connect(5s); }), c.failure);
    }
    // The channel is built outside FailureOf, so a program that cannot be run must show its
    // failure in Connect, not in the constructor.
    ProcessChannel missing({"/nonexistent/vantor-ssh"});
    EXPECT_EQ(FailureOf([&] { missing.Connect(5s); }), AdminFailure::NoServer);
}

TEST(ProcessChannelTest, RelaysTheHelpersStreamBothWays) {
    // exec puts cat in the place of the shell, and cat returns what it reads without waiting for a
    // line end, so "echo" comes back as written. The doubled backslash leaves it to printf to make
    // the line end of the handshake.
    ProcessChannel channel({"sh", "-c", "printf 'VNTPIPE 1 OK\\n'; exec cat"});
    EXPECT_EQ(channel.Connect(5s), "VNTPIPE 1 OK");
    channel.Write("echo");
    EXPECT_EQ(channel.Read(5s), "echo");
}

TEST(SshBridgeCommandTest, RunsThePipeBridgeInBatchModeWithAReplaceableProgram) {
    ::unsetenv("VANTOR_SSH");
    // ssh takes what follows the host as the remote command, so the options must stand before
    // "srv1". BatchMode=yes makes it fail instead of asking for a password, and -T requests no
    // terminal, which could alter the bytes of the stream.
    EXPECT_EQ(SshBridgeCommand("srv1"),
              (std::vector<std::string>{"ssh", "-T", "-o", "BatchMode=yes", "srv1", "vntserver",
                                        "pipe-bridge"}));
    ::setenv("VANTOR_SSH", "/opt/fake-ssh", 1);
    EXPECT_EQ(SshBridgeCommand("srv1").front(), "/opt/fake-ssh");
    ::unsetenv("VANTOR_SSH");
}

TEST(PipePathTest, OptionThenEnvironmentThenTheDefault) {
    ::setenv("VANTOR_PIPE", "/tmp/from-env", 1);
    EXPECT_EQ(ServerPipePath("/tmp/option"), "/tmp/option");
    EXPECT_EQ(ServerPipePath(nullptr), "/tmp/from-env");
    EXPECT_EQ(ManagerPipePath(nullptr), "/tmp/from-env");
    ::unsetenv("VANTOR_PIPE");
    // The default depends on the user, so one run covers one branch: root gets the system-wide
    // path, another user a path below XDG_RUNTIME_DIR. VANTOR_PIPE is removed first because it
    // would win over both.
    if (::geteuid() == 0) {
        EXPECT_EQ(ServerPipePath(nullptr), "/run/vantor/VantorPipe");
    } else {
        ::setenv("XDG_RUNTIME_DIR", "/run/user/77", 1);
        EXPECT_EQ(ServerPipePath(nullptr), "/run/user/77/vantor/VantorPipe");
        // No socket of this user's own there: a manager looks for the system-wide server.
        EXPECT_EQ(ManagerPipePath(nullptr), "/run/vantor/VantorPipe");
    }
}

}  // namespace
}  // namespace vnt
