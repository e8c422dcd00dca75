// SPDX-License-Identifier: GPL-3.0-or-later
// vntadmin's pieces: its command line, the log follower, the tables it
// prints, and its commands against a stand-in server channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "adminsocket/AdminError.h"
#include "client/admin/AdminClient.h"
#include "client/admin/AdminSession.h"
#include "client/admin/ServerState.h"
#include "tests/support/FakeServerChannel.h"
#include "tools/vntadmin/AdminCommands.h"
#include "tools/vntadmin/AdminOptions.h"
#include "tools/vntadmin/ClientTable.h"
#include "tools/vntadmin/LogFollower.h"
#include "tools/vntadmin/StatusReport.h"
#include "wire/SettingTable.h"

namespace vnt {
namespace {

using namespace std::chrono_literals;
using Messages = std::vector<std::string>;
using test::FailureOf;
using test::FakeServerChannel;

// Tests vntadmin from its arguments to its printed output. The first tests call the parser, the
// log follower and the formatters directly with literal input. The AdminCommandsTest fixture then
// runs whole commands through a real AdminClient and AdminSession over a fake channel whose
// replies each test scripts. Those tests check the exit code, the text in out and err, and the
// messages the channel received, whose order matters as much as their content.
TEST(AdminOptionsTest, ReadsOptionsThenTheCommandWithItsArguments) {
    // Options are read up to the first word that is not one. From there on everything belongs to
    // the command, so "--x" can be a password and is not refused as an unknown option.
    AdminOptions options = ParseAdminOptions(
        {"--pipe", "/tmp/p", "--pipe-key", "K", "--timeout", "3", "set", "pass", "--x"});
    EXPECT_EQ(options.pipe, "/tmp/p");
    EXPECT_FALSE(options.host);
    EXPECT_EQ(options.pipeKey, "K");
    EXPECT_EQ(options.timeout, 3s);
    EXPECT_EQ(options.command, (std::vector<std::string>{"set", "pass", "--x"}));
    EXPECT_EQ(ParseAdminOptions({"--host", "srv", "log", "--follow"}).host, "srv");
    // Help and version stand without a command, while an empty command line is refused below.
    EXPECT_TRUE(ParseAdminOptions({"--help"}).help);
    EXPECT_TRUE(ParseAdminOptions({"--version"}).version);
    EXPECT_FALSE(ParseAdminOptions({"status"}).version);
}

TEST(AdminOptionsTest, RefusesWhatItCannotRead) {
    // In turn: no command, an option without its value, two targets at once, a timeout of zero,
    // one that is no number, and an unknown option.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{},
                                               {"--pipe"},
                                               {"--pipe", "a", "--host", "b", "status"},
                                               {"--timeout", "0", "status"},
                                               {"--timeout", "x", "status"},
                                               {"--bogus", "status"}}) {
        EXPECT_EQ(FailureOf([&] { ParseAdminOptions(arguments); }), AdminFailure::Usage);
    }
}

TEST(LogFollowerTest, AsksForWhatFollowsTheCountSeenAndTakesOnlyNewLines) {
    struct Step {
        const char* what;
        bool wantWhole;  // before the query
        std::string query;
        Messages answer;
        // Empty Messages differ from nothing at all: the first is an answer without new lines, the
        // second means that the batch was no answer.
        std::optional<Messages> fresh;  // nothing: the batch holds no answer
    } steps[] = {
        {"first: everything",
         false,
         "getlogsince:0",
         {"addlog:a", "addlog:b", "getlogsince:2"},
         Messages{"a", "b"}},
        {"nothing new", false, "getlogsince:2", {"getlogsince:2"}, Messages{}},
        {"one line", false, "getlogsince:2", {"addlog:c", "GETLOGSINCE:3"}, Messages{"c"}},
        {"lines 4 and 5 dropped off; equal lines both new",
         false,
         "getlogsince:3",
         {"addlog:e", "addlog:e", "getlogsince:7"},
         Messages{"e", "e"}},
        {"the whole log again",
         true,
         "getlogsince:0",
         {"addlog:e", "addlog:e", "addlog:f", "getlogsince:8"},
         Messages{"f"}},
        {"no answer in the batch", false, "getlogsince:8", {"getport:1026"}, std::nullopt},
        {"a count that is not a number", false, "getlogsince:8", {"getlogsince:x"}, std::nullopt},
        {"another run's lower count",
         false,
         "getlogsince:8",
         {"addlog:x", "getlogsince:1"},
         Messages{"x"}},
    };
    // One follower goes through all the steps, so each expected query depends on the counts taken
    // before it and the steps cannot be reordered.
    LogFollower follower;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.wantWhole) follower.WantWholeLog();
        EXPECT_EQ(follower.Query(), step.query);
        const std::optional<LogFollower::Answer> answer = follower.Take(step.answer);
        ASSERT_EQ(answer.has_value(), step.fresh.has_value());
        // A batch without a usable answer leaves the count alone: the step after it asks from 8
        // again.
        if (!answer) continue;
        EXPECT_EQ(answer->FreshLines(), *step.fresh);
        // An answer counts as whole when its query started at 0, be it the first query or one
        // after WantWholeLog. That request holds for one answer only, since the step after it asks
        // from 8.
        EXPECT_EQ(answer->whole, step.query == "getlogsince:0");
    }
}

TEST(ClientTableTest, OneAlignedRowPerClientUnderAHeader) {
    // File notices find their client without regard to case, as for carl. The notice for bo ends
    // in neither 0 nor 1 and is ignored, so that column stays empty.
    std::vector<ClientRecord> clients =
        CollectClients({"cladd:10.0.0.7;1;0;WG\\PC1\\anna;;8.0.20;12;34;1;0;",
                        "clfile:WG\\PC1\\anna;1", "cladd:10.0.0.8;1;0;WG\\PC2\\carl;;8.0.20;;;0;0;",
                        "clfile:wg\\pc2\\CARL;0", "cladd:;1;1;WG\\bo;;;;;0;1;", "clfile:WG\\bo;x"});
    std::string table = FormatClientTable(clients);
    // Column widths follow the longest cell. Unknown values leave a gap in the middle of a row,
    // but no blanks are left at its end.
    EXPECT_EQ(table,
              "ID           IP        WRITE  CONFIG  VERSION  CONNECTED  BLOCKED  LATEST FILE  "
              "TIME SAVED  MONEY SAVED\n"
              "WG\\PC1\\anna  10.0.0.7  yes    no      8.0.20   yes        no       yes          "
              "12          34\n"
              "WG\\PC2\\carl  10.0.0.8  yes    no      8.0.20   no         no       no\n"
              "WG\\bo                  yes    yes              no         yes\n");
    EXPECT_EQ(FormatClientTable({}), "No clients.\n");
}

// An ID may itself contain semicolons, so the split is made at the last one: "odd;id;0" gives the
// ID "odd;id" and the flag 0. Only 0 and 1 are accepted as the flag, while an empty ID passes.
TEST(ClientTableTest, AFileNoticeNamesTheIdUpToItsLastSemicolon) {
    const struct Case {
        const char* payload;
        std::optional<std::string> id;
        bool current;
    } cases[] = {
        {"WG\\PC\\anna;1", "WG\\PC\\anna", true},
        {"odd;id;0", "odd;id", false},
        {";1", "", true},
        {"WG\\PC\\anna;", std::nullopt, false},
        {"WG\\PC\\anna;2", std::nullopt, false},
        {"WG\\PC\\anna", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const std::optional<FileFreshness> parsed = ParseFileFreshness(c.payload);
        ASSERT_EQ(parsed.has_value(), c.id.has_value());
        if (!parsed) continue;
        EXPECT_EQ(parsed->ID, *c.id);
        EXPECT_EQ(parsed->current, c.current);
    }
}

TEST(ServerStateTest, TheSummaryShowsTheStateButNeverThePassword) {
    // Two clients are sent, but the summary expects one known and one blocked: a blocked ID is not
    // counted among the known clients.
    ServerState state = CollectServerState({"compatible",
                                            "cladd:10.0.0.7;1;0;WG\\PC1\\anna;;8.0.20;12;34;1;0;",
                                            "cladd:;1;1;WG\\bo;;;;;0;1;",
                                            "getfilemode:1",
                                            "getfile:/srv/team.vtp",
                                            "getbackupcount:7",
                                            "getport:1500",
                                            "getudpport:1037",
                                            "getfilestats:1;WG\\PC1\\anna",
                                            "getdolog:1",
                                            "getlogsize:128",
                                            "getdefwrite:1",
                                            "getdefconfig:0",
                                            "getpass:TopSecret42",
                                            "getpassmode:2",
                                            "getfileupdate:0",
                                            "getdostats:1",
                                            "start",
                                            "gettcpok:1",
                                            "getver:8.1.0",
                                            "getip:192.0.2.5",
                                            "getlogpath:/var/lib/v/log.txt",
                                            "getconfigpath:/var/lib/v/config.ini",
                                            "getsameusers:1",
                                            "getdobackup:1"});
    std::string text = FormatStatus(state);
    // Searches the whole text, so the password may not turn up under another heading either. The
    // summary says only that one is set.
    EXPECT_EQ(text.find("TopSecret42"), std::string::npos);
    for (const char* expected :
         {"Server version:   8.1.0\n", "TCP server:       running, port 1500\n",
          "Phrase file:      /srv/team.vtp\n",
          "File mode:        1 (clients open the path themselves)\n",
          "File status:      read-only, locked for editing by WG\\PC1\\anna\n",
          "Backups:          on, keep 7\n",
          "Password:         set, supplied by the client program\n",
          "New clients get:  write yes, config no\n", "Client IDs:       1 (workgroup\\user)\n",
          "Clients:          1 known, 1 connected, 1 blocked\n"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin\n" << text;
    }
    // When the server is stopped and the port is not bound, the line gives the reason along with
    // the state.
    EXPECT_NE(FormatStatus(CollectServerState({"getpass:", "stop", "gettcpok:0", "getport:1026"}))
                  .find("TCP server:       stopped, port 1026 (could not bind the port)\n"),
              std::string::npos);
}

// Runs commands against a scripted channel and keeps what they print, ask and send. The members
// are built in the order of declaration and most use the ones above them: the client needs the
// script, the session the client, and the commands the session and both streams. Moving one up
// would hand out an object that is not built yet.
class AdminCommandsTest : public ::testing::Test {
  protected:
    // Connecting here leaves nothing in script->received, so a test may expect that list to be
    // empty until a command sends something.
    AdminCommandsTest() { client.Connect(1s); }

    int Run(const std::vector<std::string>& command) {
        // Both streams are emptied first, so they hold the text of the latest command only. The
        // received messages are not cleared and add up over several runs.
        out.str("");
        err.str("");
        return commands.Run(command);
    }
    // Answers getters from a table of values.
    void Answer(std::map<std::string, Messages> replies) {
        // Replaces the whole table, so replies from an earlier call are gone. A message must match
        // a key exactly, case included; any other gets no reply lines.
        script->respond = [replies = std::move(replies)](const std::string& message) {
            auto found = replies.find(message);
            return found == replies.end() ? Messages{} : found->second;
        };
    }
    // Leaves out the ClCount messages that go along with the commands, so that tests can list just
    // the commands themselves.
    Messages SentWithoutMarkers() const {
        Messages sent;
        for (const std::string& message : script->received)
            if (message != "ClCount") sent.push_back(message);
        return sent;
    }

    // Shared with the channel, which the client owns. Through it a test can still change the
    // replies and read what was received after the channel has been handed over.
    std::shared_ptr<FakeServerChannel::Script> script =
        std::make_shared<FakeServerChannel::Script>();
    AdminClient client{std::make_unique<FakeServerChannel>(script)};
    AdminSession session{client, 200ms};
    std::ostringstream out, err;
    std::optional<bool> answer;  // the user's answer; nothing: input is no terminal
    Messages questions;
    AdminCommands commands{session,
                           out,
                           err,
                           "8.1.0",
                           [this](const std::string& question) {
                               // The answer is read when the question is put, so a test can set it
                               // at any time before Run.
                               questions.push_back(question);
                               return answer;
                           },
                           1ms};
};

// The second name contains a semicolon, so size and time have to be split off from the right.
const Messages kTwoBackups = {"backup:phrases_2026.01.02 10-00-00.vtp.bak;120;2026.01.02 10-00-00",
                              "backup:odd;name.vtp.bak;7;2026.01.01 09-00-00", "backupsend"};

TEST_F(AdminCommandsTest, BackupsAreShownAsATableNewestFirstAsTheServerListsThem) {
    // The replies hold no message about who saved a backup, hence "unknown" in the last column.
    // The rows keep the order of the server's list.
    Answer({{"getbackups", kTwoBackups}});
    EXPECT_EQ(Run({"backups"}), 0);
    EXPECT_EQ(out.str(),
              "NAME                                 SIZE  TIME                 SAVED BY\n"
              "phrases_2026.01.02 10-00-00.vtp.bak  120   2026.01.02 10-00-00  unknown\n"
              "odd;name.vtp.bak                     7     2026.01.01 09-00-00  unknown\n");
    // This table has the end marker alone, which is a complete but empty list.
    Answer({{"getbackups", {"backupsend"}}});
    EXPECT_EQ(Run({"backups"}), 0);
    EXPECT_EQ(out.str(), "No backups.\n");
}

TEST_F(AdminCommandsTest, ARestoreAsksFirstAndRunsUnaskedOnlyWithYes) {
    const std::string name = "phrases_2026.01.02 10-00-00.vtp.bak";
    // The list is part of the replies because a restore looks the name up in it before anything
    // else.
    Answer({{"getbackups", kTwoBackups}, {"restorebackup:" + name, {"restorebackup:OK"}}});
    const struct Case {
        const char* what;
        std::vector<std::string> command;
        std::optional<bool> answer;
        int exitCode;
        // Without a terminal the question is still put once, and getting no answer counts as a
        // refusal. A name that is not in the list fails before any question, even with --yes.
        size_t questions;
        bool restored;
    } cases[] = {
        {"no terminal, no --yes", {"restore", name}, std::nullopt, 1, 1, false},
        {"the user says no", {"restore", name}, false, 1, 1, false},
        {"the user says yes", {"restore", name}, true, 0, 1, true},
        {"--yes after the name", {"restore", name, "--yes"}, std::nullopt, 0, 0, true},
        {"--yes before the name", {"restore", "--yes", name}, std::nullopt, 0, 0, true},
        {"a name the server does not list", {"restore", "x.vtp.bak", "--yes"}, true, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so the answer, the questions and the messages are reset for
        // each.
        answer = c.answer;
        questions.clear();
        script->received.clear();
        EXPECT_EQ(Run(c.command), c.exitCode);
        EXPECT_EQ(questions.size(), c.questions);
        const Messages sent = SentWithoutMarkers();
        // The expected bool counts as 0 or 1, so sending the restore twice would fail as well.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "restorebackup:" + name), c.restored);
    }
    // The last case asked nothing and left the questions empty, so one more restore is run to look
    // at the wording.
    answer = true;
    Run({"restore", name});
    ASSERT_FALSE(questions.empty());
    EXPECT_NE(questions.back().find("2026.01.02 10-00-00"), std::string::npos) << "names the time";
}

TEST_F(AdminCommandsTest, RefusedRestoresAndReleasesSayWhy) {
    const std::string name = "phrases_2026.01.02 10-00-00.vtp.bak";
    const struct Case {
        const char* what;
        std::vector<std::string> command;
        // The exact message that gets the reply. Should the command send anything else, the fake
        // stays silent and the case fails.
        std::string sent;
        Messages reply;
        // A free lock is a success without an ID, since the wanted state is already there. With an
        // ID it is a failure, because the named client does not hold the lock.
        int exitCode;
        const char* says;
    } cases[] = {
        {"locked",
         {"restore", name, "--yes"},
         "restorebackup:" + name,
         {"restorebackup:locked;WG\\PC\\anna"},
         1,
         "WG\\PC\\anna holds the edit lock"},
        {"read-only",
         {"restore", name, "--yes"},
         "restorebackup:" + name,
         {"restorebackup:readonly"},
         1,
         "read-only"},
        {"released",
         {"release-lock"},
         "releaselock",
         {"releaselock:OK;WG\\PC\\anna"},
         0,
         "edit lock of WG\\PC\\anna released"},
        {"held by another",
         {"release-lock", "WG\\PC\\bob"},
         "releaselock:WG\\PC\\bob",
         {"releaselock:other;WG\\PC\\anna"},
         1,
         "held by WG\\PC\\anna"},
        {"free, no ID",
         {"release-lock"},
         "releaselock",
         {"releaselock:free"},
         0,
         "nobody holds the edit lock"},
        {"free, an ID",
         {"release-lock", "WG\\PC\\bob"},
         "releaselock:WG\\PC\\bob",
         {"releaselock:free"},
         1,
         "does not hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer({{"getbackups", kTwoBackups}, {c.sent, c.reply}});
        EXPECT_EQ(Run(c.command), c.exitCode);
        // Success and refusal may go to different streams; the case only asks that the text
        // appears in one of them.
        EXPECT_NE((out.str() + err.str()).find(c.says), std::string::npos)
            << out.str() << err.str();
    }
}

TEST_F(AdminCommandsTest, AcknowledgeDamageReportsWhatTheServerDid) {
    const struct Case {
        const char* what;
        // The lists are queried first because the reply to the acknowledgement does not name them,
        // and the success text has to.
        Messages damaged;  // the answer to the query
        Messages reply;    // to the acknowledgement
        int exitCode;
        const char* says;
    } cases[] = {
        {"acknowledged",
         {"getdamagedlists:clients.txt,block.txt"},
         {"getdamagedlists:", "ackdamagedlists:OK"},
         0,
         "damage of clients.txt, block.txt acknowledged: new clients get the default rights "
         "again\n"},
        {"nothing damaged",
         {"getdamagedlists:"},
         {"ackdamagedlists:none"},
         0,
         "no damaged client list to acknowledge\n"},
        {"the marker stays",
         {"getdamagedlists:block.txt"},
         {"ackdamagedlists:failed;Permission denied"},
         1,
         "the damage is still in force: Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer({{"getdamagedlists", c.damaged}, {"ackdamagedlists", c.reply}});
        // The messages add up over the cases, and the exact comparison below needs those of this
        // one alone.
        script->received.clear();
        EXPECT_EQ(Run({"acknowledge-damage"}), c.exitCode);
        EXPECT_NE((out.str() + err.str()).find(c.says), std::string::npos)
            << out.str() << err.str();
        // The acknowledgement is sent even when the query names no list, so the result rests on
        // the server's reply and not on the query.
        EXPECT_EQ(SentWithoutMarkers(), (Messages{"getdamagedlists", "ackdamagedlists"}));
    }
    // The command takes no arguments; a surplus one is refused.
    EXPECT_EQ(FailureOf([&] { Run({"acknowledge-damage", "now"}); }), AdminFailure::Usage);
}

TEST_F(AdminCommandsTest, StatusNamesDamagedListsOnlyWhileThereAreAny) {
    for (const std::string& lists : std::vector<std::string>{"", "clients.txt"}) {
        SCOPED_TRACE(lists);
        Answer({{"getdamagedlists", {"getdamagedlists:" + lists}}});
        EXPECT_EQ(Run({"status"}), 0);
        // Compares two truth values, so one check serves both rounds: the line has to appear
        // exactly when the server names a list.
        EXPECT_EQ(out.str().find("Damaged lists:    " + lists +
                                 " (new clients get no rights "
                                 "until acknowledge-damage)") != std::string::npos,
                  !lists.empty())
            << out.str();
    }
}

TEST_F(AdminCommandsTest, SetSendsTheSetterThenReloadsUnlessTheChangeRestarts) {
    // What is printed is the value read back with the getter, not the argument. The setter for the
    // port is answered with a stop and a start, and therefore no reloadsettings follows it.
    Answer({{"getbackupcount", {"getbackupcount:5"}},
            {"setport:1500", {"stop", "gettcpok:1", "start"}},
            {"getport", {"getport:1500"}}});
    EXPECT_EQ(Run({"set", "backupcount", "5"}), 0);
    EXPECT_EQ(out.str(), "backupcount = 5\n");
    EXPECT_EQ(Run({"set", "port", "1500"}), 0);
    EXPECT_EQ(out.str(), "port = 1500\n");
    EXPECT_EQ(SentWithoutMarkers(), (Messages{"setbackupcount:5", "reloadsettings",
                                              "getbackupcount", "setport:1500", "getport"}));
}

TEST_F(AdminCommandsTest, APortThatCannotBeBoundIsAFailure) {
    // The getter confirms the new port, yet the command has to fail: the setter's own reply says
    // that the port was not bound, and no start follows.
    Answer({{"setport:80", {"stop", "gettcpok:0"}}, {"getport", {"getport:80"}}});
    EXPECT_EQ(Run({"set", "port", "80"}), ExitCodeOf(AdminFailure::CommandFailed));
    EXPECT_NE(err.str().find("could not bind"), std::string::npos);
}

TEST_F(AdminCommandsTest, ThePasswordIsPrintedOnlyWhenAskedForByName) {
    // The fake would hand out the password to whoever asks, so the checks below rest on what each
    // command chooses to print. Setting it prints no value, and only "get pass" shows it.
    Answer({{"getpass", {"getpass:TopSecret42"}}, {"getpassmode", {"getpassmode:1"}}});
    EXPECT_EQ(Run({"set", "pass", "TopSecret42"}), 0);
    EXPECT_EQ(out.str(), "pass changed\n");
    EXPECT_EQ(Run({"status"}), 0);
    EXPECT_EQ(out.str().find("TopSecret42"), std::string::npos);
    EXPECT_EQ(Run({"raw", "getpassmode"}), 0);
    EXPECT_EQ(out.str(), "getpassmode:1\n");
    EXPECT_EQ(Run({"get", "pass"}), 0);
    EXPECT_EQ(out.str(), "TopSecret42\n");
}

TEST_F(AdminCommandsTest, AFileInAMissingFolderIsReported) {
    // The refusal is in the reply to the setter; the getter afterwards only returns the old path.
    Answer({{"setfile:/nope/a.vtp", {"setfile:nofile"}}, {"getfile", {"getfile:/srv/old.vtp"}}});
    EXPECT_EQ(Run({"set", "file", "/nope/a.vtp"}), ExitCodeOf(AdminFailure::CommandFailed));
    EXPECT_NE(err.str().find("does not exist"), std::string::npos);
}

TEST_F(AdminCommandsTest, InvalidValuesAreRefusedBeforeAnythingIsSent) {
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"set", "filemode", "3"},
                                               {"set", "nosuch", "1"},
                                               {"set", "port"},
                                               {"grant", "read", "x"},
                                               {"block", "a;0"},
                                               {"bogus"},
                                               {"get", "nosuch"}}) {
        // Usage errors leave Run as exceptions, whereas a command that the server refuses returns
        // an exit code. A test has to check for the right one of the two.
        EXPECT_EQ(FailureOf([&] { Run(command); }), AdminFailure::Usage);
    }
    // Holds for all the commands above together: each was checked in full before its first
    // message, so the server cannot be left with half a change.
    EXPECT_TRUE(script->received.empty());
}

TEST_F(AdminCommandsTest, RightsAndBlocksAreConfirmedFromTheClientList) {
    // The listed client has no write access, has config access and is connected. The list stays
    // the same throughout, so it confirms the revoke and contradicts the grant. The output shows
    // the ID as the server spells it, not as it was typed.
    Answer({{"cllist", {"cladd:10.0.0.7;0;1;WG\\PC1\\anna;;8.0.20;;;1;0;"}},
            {"block:WG\\PC9\\nobody", {}}});
    EXPECT_EQ(Run({"revoke", "write", "wg\\pc1\\ANNA"}), 0);
    EXPECT_EQ(out.str(), "WG\\PC1\\anna: write access revoked\n");
    EXPECT_EQ(Run({"grant", "write", "WG\\PC1\\anna"}), ExitCodeOf(AdminFailure::CommandFailed));
    // A block gets no reply of its own here; it fails because the ID is missing from the list
    // fetched afterwards.
    EXPECT_EQ(Run({"block", "WG\\PC9\\nobody"}), ExitCodeOf(AdminFailure::CommandFailed));
    EXPECT_NE(err.str().find("no client with the ID WG\\PC9\\nobody"), std::string::npos);
    // The list is fetched before anything is removed. As the client is connected, no removal is
    // sent, which is why the expected messages end with a cllist alone.
    EXPECT_EQ(Run({"remove", "WG\\PC1\\anna"}), ExitCodeOf(AdminFailure::CommandFailed));
    EXPECT_NE(err.str().find("is connected"), std::string::npos);
    EXPECT_EQ(SentWithoutMarkers(),
              (Messages{"removewrite:wg\\pc1\\ANNA", "cllist", "setwrite:WG\\PC1\\anna", "cllist",
                        "block:WG\\PC9\\nobody", "cllist", "cllist"}));
}

TEST_F(AdminCommandsTest, StartReportsWhetherTheServerRuns) {
    // The reply to start and both state queries agree that the port is not bound, so the command
    // has to give that reason and not just say that the server is stopped.
    Answer({{"start", {"gettcpok:0"}},
            {"getrunning", {"stop"}},
            {"gettcpok", {"gettcpok:0"}},
            {"restart", {"stop", "gettcpok:1", "start", "restart:OK"}}});
    EXPECT_EQ(Run({"start"}), ExitCodeOf(AdminFailure::CommandFailed));
    EXPECT_NE(err.str().find("could not bind"), std::string::npos);
    // The reply to a restart contains a stop before the start; that passing state must not be
    // taken for the result.
    Answer({{"restart", {"stop", "gettcpok:1", "start", "restart:OK"}},
            {"getrunning", {"start"}},
            {"gettcpok", {"gettcpok:1"}}});
    EXPECT_EQ(Run({"restart"}), 0);
    EXPECT_EQ(out.str(), "TCP server running\n");
}

TEST_F(AdminCommandsTest, LogFollowPrintsEachLineOnceUntilTheConnectionEnds) {
    // Counts log queries only, since other messages return before it is raised. The three rounds
    // bring two lines, then none, then one more.
    int round = 0;
    script->respond = [&round](const std::string& message) -> Messages {
        if (!message.starts_with("getlogsince:")) return {};
        ++round;
        if (round == 1) return {"addlog:one", "addlog:two", "getlogsince:2"};
        if (round == 2) return {"getlogsince:2"};
        return {"addlog:three", "getlogsince:3"};
    };
    // Following has no end of its own, so the channel is made to close. The loss then leaves Run
    // as an exception, not as an exit code.
    script->closeAfterExchanges = 3;
    EXPECT_EQ(FailureOf([&] { Run({"log", "--follow"}); }), AdminFailure::ConnectionLost);
    EXPECT_EQ(out.str(), "one\ntwo\nthree\n");
    // The query from 2 appears twice because the second round brought nothing new. The last one,
    // from 3, shows that the third answer was counted before the connection ended.
    EXPECT_EQ(SentWithoutMarkers(),
              (Messages{"getlogsince:0", "getlogsince:2", "getlogsince:2", "getlogsince:3"}));
}

TEST_F(AdminCommandsTest, RawPrintsEveryReplyAsItCame) {
    // Requests are sent as typed, so the upper-case key is needed for a match. "hello" has no
    // reply, which adds no output and is not an error.
    Answer({{"getport", {"getport:1026"}}, {"GETUDPPORT", {"getudpport:1037"}}});
    EXPECT_EQ(Run({"raw", "getport", "GETUDPPORT", "hello"}), 0);
    EXPECT_EQ(out.str(), "getport:1026\ngetudpport:1037\n");
}

}  // namespace
}  // namespace vnt
