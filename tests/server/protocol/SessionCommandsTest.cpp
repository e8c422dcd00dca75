// SPDX-License-Identifier: GPL-3.0-or-later
// The connection hooks and the commands that need no phrase file, run through the processor
// against a started service.
#include "common/Base64Text.h"
#include "common/PipeKey.h"
#include "common/TextScrambler.h"
#include "tests/server/protocol/ServiceFixture.h"

namespace vnt::test {
namespace {

// Runs the connection hooks and the session commands against a started service and checks replies,
// close flags, delays, log lines and manager messages. A TestClient stands for one connection: its
// session carries the address and the password mark, and the registry entry made by REGISTER
// points back to its fake connection. Several tests depend on what earlier commands left behind,
// such as failed passwords counted by address or messages still queued for the manager. Time moves
// when a test changes clock_->tick, so lockout and activity are checked without waiting.
class SessionCommandsTest : public ServiceFixture {};

// Builds the parameter of PASS: the password is scrambled with the pipe key and the result encoded
// as Base64. CR and LF are removed because a line break would end the command early.
std::string PassParameter(const std::string& password) {
    std::string encoded = Base64EncodeText(ScrambleText(password, PipeKey()));
    std::erase(encoded, '\r');
    std::erase(encoded, '\n');
    return encoded;
}

TEST_F(SessionCommandsTest, GreetingAndConnectLog) {
    StartService();
    TestClient client("198.51.100.7");
    EXPECT_EQ(processor_->OnConnect(client.session), "204 Ok\r\n");
    EXPECT_TRUE(Logged("TCP CONNECT (198.51.100.7)"));
}

TEST_F(SessionCommandsTest, LinesThatAreNoCommand) {
    StartService();
    TestClient client;
    struct Case {
        std::string line, expected;
    };
    // An unknown line is sent back whole, with its parameters, and leaves the connection open.
    // Command names match in any case: "filestat" is understood and gets 210. An empty line gets
    // no reply at all.
    const Case cases[] = {
        {"", ""},
        {"PASSMODEX", "400-Unknown Command\r\n400 PASSMODEX\r\n"},
        {"hello world", "400-Unknown Command\r\n400 hello world\r\n"},
        {"filestat", "210 Ok\r\n"},
        {"GetDoStats", "200 Ok\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandResult result = Run(client, c.line);
        EXPECT_EQ(result.output, c.expected);
        EXPECT_FALSE(result.close);
    }
    // 18 is the length of the first line, 16 characters and the CRLF.
    EXPECT_EQ(Reply(client, "help").substr(0, 18), "100 Help follows\r\n");
}

TEST_F(SessionCommandsTest, PassModeFollowsPasswordAndMode) {
    struct Case {
        std::string config;
        std::string expected;
    };
    // The mode counts once a password is set: 0 and 1 both give 240, and 2 gives 241. Without a
    // password the reply is 242, even with PassMode=2.
    const Case cases[] = {
        {"", "242 Ok\r\n"},
        {"PassMode=2\r\n", "242 Ok\r\n"},  // no password: no pass mode
        {"Password=pw\r\nPassMode=0\r\n", "240 Ok\r\n"},
        {"Password=pw\r\nPassMode=1\r\n", "240 Ok\r\n"},
        {"Password=pw\r\nPassMode=2\r\n", "241 Ok\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        StartService(c.config);
        TestClient client;
        EXPECT_EQ(Reply(client, "PASSMODE"), c.expected);
        EXPECT_TRUE(Logged("TCP IN -> PASSMODE (192.0.2.10)"));
        // Each case needs a new start because its settings come from config.ini. The processor was
        // built on this service, so it must not be used again before the next StartService
        // replaces both. After the last case service_ is empty, which TearDown checks for.
        service_->ServiceStop();
        service_.reset();
    }
}

TEST_F(SessionCommandsTest, PassChecksThePasswordExactly) {
    StartService("Password=Secret 1\r\nPassMode=1\r\n");
    struct Case {
        std::string line;
        std::string expected;
        bool close;
        bool marked;
        bool wrongPasswordLogged;
    };
    // A missing parameter and one of blanks count as wrong passwords, as do a different case and
    // extra text after the right password. The four wrong tries come from one address and stay
    // below the five that start a lockout; with more than five such cases the later ones would no
    // longer be checked.
    const Case cases[] = {
        {"PASS " + PassParameter("Secret 1"), "200 Ok\r\n", false, true, false},
        {"PASS " + PassParameter("secret 1"), "500 Unknown Internal Error\r\n", true, false, true},
        {"PASS", "500 Unknown Internal Error\r\n", true, false, true},
        {"PASS  ", "500 Unknown Internal Error\r\n", true, false, true},
        {"PASS " + PassParameter("Secret 1 and more"), "500 Unknown Internal Error\r\n", true,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TestClient client("203.0.113.5");
        // Remembering the size limits the checks to lines written by this case. Without it the
        // "Wrong password" line of an earlier case would be found again, as the address is the
        // same.
        const size_t logLines = LogMessages().size();
        const CommandResult result = Run(client, c.line);
        EXPECT_EQ(result.output, c.expected);
        EXPECT_EQ(result.close, c.close);
        EXPECT_EQ(client.session.passwordGiven, c.marked);
        const auto messages = LogMessages();
        // The next check indexes messages[logLines], which exists only if at least one line was
        // added, so the test stops here otherwise.
        ASSERT_GT(messages.size(), logLines);
        EXPECT_EQ(messages[logLines], "TCP IN -> PASS (203.0.113.5)");
        const bool wrongLogged = std::find(messages.begin() + logLines, messages.end(),
                                           "Wrong password (203.0.113.5)") != messages.end();
        EXPECT_EQ(wrongLogged, c.wrongPasswordLogged);
    }
}

TEST_F(SessionCommandsTest, AfterFiveWrongPasswordsTheAddressIsAnsweredLateAndUnchecked) {
    StartService("Password=pw\r\nPassMode=1\r\n");
    const std::string wrong = "PASS " + PassParameter("guess");
    const std::string right = "PASS " + PassParameter("pw");
    // Each try uses a new session, which shows that failures are counted by address and not by
    // connection. The fifth is still checked and answered without delay; the lockout affects the
    // try after it.
    for (int i = 0; i < 5; ++i) {
        TestClient guesser("203.0.113.7");
        const CommandResult result = Run(guesser, wrong);
        EXPECT_EQ(result.replyDelay.count(), 0) << i;
    }
    const std::vector<std::string> messages = LogMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Wrong password (203.0.113.7)"), 5);

    TestClient locked("203.0.113.7");
    const CommandResult refused = Run(locked, right);
    EXPECT_EQ(refused.output, "500 Unknown Internal Error\r\n");
    EXPECT_TRUE(refused.close);
    // The processor returns the delay as a value and does not sleep, so the test sees 1000 ms
    // without waiting for it.
    EXPECT_EQ(refused.replyDelay, std::chrono::milliseconds(1000));
    EXPECT_FALSE(locked.session.passwordGiven) << "the right password is not even checked";
    EXPECT_TRUE(
        Logged("Too many wrong passwords, PASS refused without a check (203.0.113.7) (1 time)"));

    TestClient other("203.0.113.8");
    const CommandResult elsewhere = Run(other, right);
    EXPECT_EQ(elsewhere.output, "200 Ok\r\n");
    EXPECT_EQ(elsewhere.replyDelay.count(), 0) << "another address is not slowed";

    // Moving the clock by the 1000 ms of the lockout is enough for the right password to be
    // checked and accepted again.
    clock_->tick += 1000;
    TestClient later("203.0.113.7");
    EXPECT_EQ(Run(later, right).output, "200 Ok\r\n");
    EXPECT_TRUE(later.session.passwordGiven);

    // Six wrong tries lock the address once more. The clock is not moved after them, so the
    // success below has to come from the password change and not from time running out.
    for (int i = 0; i < 6; ++i) {
        TestClient guesser("203.0.113.7");
        Run(guesser, wrong);
    }
    service_->Settings().Password().Set("new");
    TestClient afterChange("203.0.113.7");
    EXPECT_EQ(Run(afterChange, "PASS " + PassParameter("new")).output, "200 Ok\r\n")
        << "a new password ends the lockout";
}

// The parameter is valid Base64, but its content was not scrambled. That is treated as a malformed
// command and not as a wrong password: the reply names the reason, the connection stays open and
// no wrong password is logged.
TEST_F(SessionCommandsTest, MalformedPassParameterIsA500WithTheReasonAndKeepsTheConnection) {
    StartService("Password=pw\r\nPassMode=1\r\n");
    TestClient client;
    const CommandResult result = Run(client, "PASS " + Base64EncodeText("no scramble"));
    EXPECT_EQ(result.output.substr(0, 4), "500 ");
    EXPECT_NE(result.output, "500 Unknown Internal Error\r\n");
    EXPECT_FALSE(result.close);
    EXPECT_FALSE(client.session.passwordGiven);
    EXPECT_FALSE(Logged("Wrong password (192.0.2.10)"));
}

TEST_F(SessionCommandsTest, VersionAfterTheStartSendsTheProgramVersion) {
    StartService();
    TestClient client;
    const CommandResult result = Run(client, "VERSION ignored parameters");
    // The expected text comes from the processor itself, so a new program version needs no change
    // here.
    EXPECT_EQ(result.output, "200 Ok\r\n" + processor_->VersionText() + "\r\n");
    EXPECT_FALSE(result.close);
}

TEST_F(SessionCommandsTest, VersionBeforeTheStartIsRefused) {
    StartService();
    // Stopping the service puts it back into the state before its start, while the object and the
    // processor stay usable. TearDown stops it a second time, so ServiceStop has to accept a
    // repeated call.
    service_->ServiceStop();
    TestClient client("198.51.100.1");
    const CommandResult result = Run(client, "VERSION");
    EXPECT_EQ(result.output, "500 Unknown Internal Error\r\n");
    EXPECT_TRUE(result.close);
    EXPECT_TRUE(Logged("Server is not properly started yet (198.51.100.1)"));
}

TEST_F(SessionCommandsTest, GetDoStatsFollowsTheSetting) {
    StartService();
    TestClient client;
    EXPECT_EQ(Reply(client, "GETDOSTATS"), "200 Ok\r\n");
    // The setting is read for each command, so a change takes effect without a restart.
    service_->Settings().SetDoStats(false);
    EXPECT_EQ(Reply(client, "GETDOSTATS"), "234 Ok\r\n");
}

TEST_F(SessionCommandsTest, RightsAreReportedOnlyForRegisteredClients) {
    StartService();
    TestClient client;
    // An unregistered client gets 220 and 230, the same codes as a client with both rights, so
    // these replies do not tell whether a client is registered.
    EXPECT_EQ(Reply(client, "CANWRITE"), "220 Ok\r\n");
    EXPECT_EQ(Reply(client, "CANCONFIG"), "230 Ok\r\n");
    ASSERT_EQ(Register(client, "anna"), "232 Ok\r\n");
    struct Case {
        bool canWrite, canConfig;
        std::string write, config;
    };
    const Case cases[] = {
        {true, true, "220 Ok\r\n", "230 Ok\r\n"},
        {false, true, "221 Ok\r\n", "230 Ok\r\n"},
        {true, false, "220 Ok\r\n", "231 Ok\r\n"},
        {false, false, "221 Ok\r\n", "231 Ok\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write + c.config);
        // The rights are changed directly in the entry, and the next command has to see them
        // without a new registration.
        EntryOf(IDOf("anna")).CanWrite = c.canWrite;
        EntryOf(IDOf("anna")).CanConfig = c.canConfig;
        EXPECT_EQ(Reply(client, "CANWRITE"), c.write);
        EXPECT_EQ(Reply(client, "CANCONFIG"), c.config);
    }
}

TEST_F(SessionCommandsTest, StatsStoresCutValuesAndPushesOnlyChanges) {
    StartService();
    TestClient client;
    EXPECT_EQ(Reply(client, "STATS 1h 5$"), "200 Ok\r\n");  // not registered: nothing
    ASSERT_EQ(Register(client, "anna"), "232 Ok\r\n");
    // Throws away the message about the registration, which would otherwise appear in the first
    // case.
    ManagerMessages();
    const std::string id = IDOf("anna");
    const std::string longValue(25, 'x');
    struct Case {
        std::string line;
        std::vector<std::string> pushed;
    };
    // A single value is answered with 200 but neither stored nor pushed. Extra blanks between the
    // values are skipped, so "1h    5$" and "1h 5$" are the same pair and the second brings no
    // message. A change in one value pushes both.
    const Case cases[] = {
        {"STATS 1h", {}},
        {"STATS   1h    5$  ", {"stats:" + id + ";1h;5$;"}},
        {"STATS 1h 5$", {}},
        {"STATS 2h 5$", {"stats:" + id + ";2h;5$;"}},
        {"STATS " + longValue + " 7$", {"stats:" + id + ";" + longValue + ";7$;"}},
        // The stored value is cut, so a long value never compares equal.
        {"STATS " + longValue + " 7$", {"stats:" + id + ";" + longValue + ";7$;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Reply(client, c.line), "200 Ok\r\n");
        EXPECT_EQ(ManagerMessages(), c.pushed);
    }
    // The manager was sent all 25 characters, while the entry keeps the first 20.
    EXPECT_EQ(EntryOf(id).TimeSaved, std::string(20, 'x'));
    EXPECT_EQ(EntryOf(id).MoneySaved, "7$");
}

TEST_F(SessionCommandsTest, EveryNonEmptyLineOfARegisteredClientRefreshesItsTick) {
    StartService();
    TestClient client;
    clock_->tick = 1000;
    ASSERT_EQ(Register(client, "anna"), "232 Ok\r\n");
    EXPECT_EQ(EntryOf(IDOf("anna")).LastTick, 1000u);  // registration is activity too
    struct Case {
        std::string line;
        uint32_t tick;
        uint32_t expected;
    };
    // An unknown command counts as activity as well, but the empty line at 4000 leaves the tick at
    // 3000. The last case stores a tick just below the 32-bit wrap unchanged.
    const Case cases[] = {
        {"FILESTAT", 2000, 2000},
        {"NO SUCH COMMAND", 3000, 3000},
        {"", 4000, 3000},
        {"STATS", 0xFFFFFFF0u, 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clock_->tick = c.tick;
        Run(client, c.line);
        EXPECT_EQ(EntryOf(IDOf("anna")).LastTick, c.expected);
    }
}

TEST_F(SessionCommandsTest, DisconnectReleasesLockAndEditorAndKeepsTheEntry) {
    StartService();
    TestClient anna, bob;
    ASSERT_EQ(Register(anna, "anna"), "232 Ok\r\n");
    ASSERT_EQ(Register(bob, "bob"), "232 Ok\r\n");
    ASSERT_EQ(Reply(anna, "TRYFILEMOD"), "200 Ok\r\n");
    // TRYFILEMOD takes the editing lock, but no upload is run here, so the last editor is set by
    // hand to have something to release.
    service_->PhraseFile().Store().SetLastEditor(IDOf("anna"));
    ManagerMessages();

    processor_->OnDisconnect(anna.session);
    EXPECT_TRUE(Logged("TCP DISCONNECT (192.0.2.10)"));
    EXPECT_EQ(service_->PhraseFile().Store().EditingBy(), "");
    EXPECT_EQ(service_->PhraseFile().Store().LastEditor(), "");
    // The order is part of the check: the change of the file state is reported before the client's
    // removal. Bob holds no lock, so his disconnect below brings the cldel message alone.
    EXPECT_EQ(ManagerMessages(),
              (std::vector<std::string>{"getfilestats:0;", "cldel:" + IDOf("anna")}));
    const ClientEntry& entry = EntryOf(IDOf("anna"));
    EXPECT_FALSE(entry.Connected);
    EXPECT_EQ(entry.Context, nullptr);
    EXPECT_TRUE(EntryOf(IDOf("bob")).Connected);

    processor_->OnDisconnect(bob.session);
    EXPECT_EQ(ManagerMessages(), std::vector<std::string>{"cldel:" + IDOf("bob")});
    TestClient stranger;
    // A session that was never registered has no entry, so its disconnect tells the manager
    // nothing.
    processor_->OnDisconnect(stranger.session);
    EXPECT_TRUE(ManagerMessages().empty());
}

// The second REGISTER does not release the first entry, so two entries point to the same
// connection. OnDisconnect must clear both; an entry left over would keep a pointer to a
// connection that is gone.
TEST_F(SessionCommandsTest, AConnectionRegisteredUnderTwoIDsLeavesBothEntries) {
    StartService();
    TestClient client;
    ASSERT_EQ(Register(client, "anna"), "232 Ok\r\n");
    ASSERT_EQ(Register(client, "bob"), "232 Ok\r\n");
    processor_->OnDisconnect(client.session);
    EXPECT_FALSE(EntryOf(IDOf("anna")).Connected);
    EXPECT_FALSE(EntryOf(IDOf("bob")).Connected);
    EXPECT_EQ(service_->Registry().Clients().IndexOf(&client.connection), -1);
}

}  // namespace
}  // namespace vnt::test
