// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of vntadmin session and check that need no server: request lines, the settings
// batch in the manager's order, the model's events, and the health judgement.
#include <gtest/gtest.h>

#include "adminsocket/AdminError.h"
#include "common/IsoTime.h"
#include "tests/support/FakeServerChannel.h"
#include "tools/vntadmin/HealthCheck.h"
#include "tools/vntadmin/JsonText.h"
#include "tools/vntadmin/RequestLines.h"
#include "tools/vntadmin/SessionModel.h"
#include "tools/vntadmin/SettingsBatch.h"

namespace vnt {
namespace {

using namespace std::chrono_literals;
using test::FailureOf;

// Feeds strings and server messages straight into each piece and compares what comes out. Chunks
// of input become request lines, and maps of settings become setter commands. The SessionModel
// fixture stores events as JSON text and empties the store on reading, so each check sees only
// what the latest calls caused; the model stays silent until its snapshot is written. The health
// cases patch one good ServerState and look for a piece of the reported line.
TEST(RequestLinesTest, CutsLinesAndReportsOverlongOnesOnce) {
    // With a limit of 8, the ten digits at the end of the first chunk are already too long, yet
    // only the two finished lines are returned.
    RequestLines lines(8);
    std::vector<RequestLine> got = lines.Feed("ab\r\ncd\n0123456789");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, "ab");
    EXPECT_EQ(got[1].text, "cd");
    // Continues the overlong line from the previous call. It is reported once, without its text,
    // and the line after it is read normally; "last" has no newline yet and is held back until
    // Finish.
    got = lines.Feed("0123456789\nlast");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].tooLong);
    EXPECT_EQ(got[0].text, "");
    got = lines.Finish();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "last");
    EXPECT_TRUE(lines.Finish().empty());
}

TEST(SettingsBatchTest, SendsInTheManagersOrderThenTheRestAndReloads) {
    // Neither the order given here nor the alphabetical order matches the expected commands, so
    // the order has to come from BatchOfSettings itself. "off" is sent as 0, and the colon inside
    // the password is kept.
    const SettingsBatch batch = BatchOfSettings({{"logsize", "200"},
                                                 {"backupcount", "3"},
                                                 {"pass", "x:y"},
                                                 {"dostats", "off"},
                                                 {"file", "/p"}});
    EXPECT_EQ(batch.commands,
              (std::vector<std::string>{"setpass:x:y", "setfile:/p", "setdostats:0",
                                        "setbackupcount:3", "setlogsize:200", "reloadsettings"}));
    EXPECT_FALSE(batch.restarts);
    const SettingsBatch port = BatchOfSettings({{"udpport", "1037"}, {"port", "1500"}});
    EXPECT_EQ(port.commands, (std::vector<std::string>{"setport:1500", "setudpport:1037"}));
    EXPECT_TRUE(port.restarts) << "the restart saves; no reload";
    // Two keys that cannot be set, then two values that their keys do not accept. One bad entry
    // refuses the batch with a usage error.
    for (const std::map<std::string, std::string>& wrong :
         std::vector<std::map<std::string, std::string>>{
             {{"version", "1"}}, {{"nosuch", "1"}}, {{"port", "x"}}, {{"filemode", "3"}}}) {
        EXPECT_EQ(FailureOf([&] { BatchOfSettings(wrong); }), AdminFailure::Usage);
    }
}

class SessionModelTest : public ::testing::Test {
  protected:
    SessionModelTest()
        : model([this](const JsonValue& event) { events.push_back(WriteJson(event)); }) {}

    // The events written since the last call.
    std::vector<std::string> Events() { return std::exchange(events, {}); }

    // Declared before the model because the model's callback writes into it: it has to exist first
    // and be destroyed last.
    std::vector<std::string> events;
    SessionModel model;
};

TEST_F(SessionModelTest, CollectsUntilTheSnapshotThenWritesChanges) {
    model.Take({"getport:1026", "start", "gettcpok:1", "getpass:", "getfilestats:0;",
                "cladd:10.0.0.7;1;1;WG\\anna;;8.1;5;6;1;0;", "clfile:WG\\anna;1", "addlog:one",
                "getlogsince:1", "backup:a.vtp.bak;1;t", "backupby:2026-12-19T10:00:00Z;;;;",
                "backupsend"});
    EXPECT_TRUE(Events().empty()) << "nothing before the snapshot";
    model.WriteSnapshot();
    std::vector<std::string> snapshot = Events();
    // The checks below go by position, so the order of the snapshot's events is part of the
    // contract: the server first, the log next to last, and the end marker after everything else.
    ASSERT_EQ(snapshot.size(), 7u);
    EXPECT_TRUE(snapshot[0].starts_with(R"({"event":"server",)"));
    EXPECT_NE(snapshot[1].find(R"("port":1026)"), std::string::npos) << snapshot[1];
    EXPECT_NE(snapshot[3].find(R"("latest_file":true)"), std::string::npos) << snapshot[3];
    EXPECT_NE(snapshot[4].find(R"("name":"a.vtp.bak")"), std::string::npos) << snapshot[4];
    EXPECT_EQ(snapshot[5], R"({"event":"log","lines":["one"]})");
    EXPECT_EQ(snapshot[6], R"({"event":"snapshot_complete"})");

    // A getlogsince count without addlog lines is a valid answer that brings no new lines.
    model.Take({"getport:1026", "getlogsince:1", "cladd:10.0.0.7;1;1;WG\\anna;;8.1;5;6;1;0;"});
    EXPECT_TRUE(Events().empty()) << "the same state writes nothing";

    // Seven messages give six events, since addlog and its closing getlogsince count make one.
    // State changes are not written in the order of arrival: getport comes after stats here, but
    // the settings event comes first.
    model.Take({"stats:WG\\anna;9;10;", "getfilestats:0;WG\\anna", "addlog:two", "getlogsince:2",
                "getport:1500", "configerr", "ncclient:10.0.0.9"});
    const std::vector<std::string> changes = Events();
    ASSERT_EQ(changes.size(), 6u);
    EXPECT_NE(changes[0].find(R"("changed":["port"])"), std::string::npos) << changes[0];
    // The start of the lock is null because no message in the batch gave a time for it.
    EXPECT_NE(changes[1].find(R"("locked_by":"WG\\anna","locked_since":null)"), std::string::npos)
        << changes[1];
    EXPECT_NE(changes[2].find(R"("time_saved":"9","money_saved":"10")"), std::string::npos)
        << changes[2];
    EXPECT_EQ(changes[3], R"({"event":"log","lines":["two"]})");
    EXPECT_EQ(changes[4], R"({"event":"config_error"})");
    EXPECT_EQ(changes[5], R"({"event":"incompatible_client","ip":"10.0.0.9"})");
}

TEST_F(SessionModelTest, ASnapshotAsksForTheWholeLogAndWritesOnlyItsNewLinesAsAnEvent) {
    EXPECT_EQ(model.LogQuery(), "getlogsince:0");
    model.Take({"addlog:one", "addlog:two", "getlogsince:2"});
    model.WriteSnapshot();
    EXPECT_EQ(Events().at(5), R"({"event":"log","lines":["one","two"]})");
    EXPECT_EQ(model.LogQuery(), "getlogsince:2");

    model.WantWholeLog();
    EXPECT_EQ(model.LogQuery(), "getlogsince:0");
    model.Take({"addlog:two", "addlog:three", "getlogsince:3"});  // "one" dropped off
    EXPECT_EQ(Events(), std::vector<std::string>{R"({"event":"log","lines":["three"]})"});
    model.WriteSnapshot();
    EXPECT_EQ(Events().at(5), R"({"event":"log","lines":["two","three"]})");
    EXPECT_EQ(model.LogQuery(), "getlogsince:3");
}

TEST_F(SessionModelTest, ClientsAreAddedChangedAndRemoved) {
    // Gets the snapshot of the empty state out of the way, as changes are written only after one.
    model.WriteSnapshot();
    Events();
    // Both messages concern the same client and arrive in one batch, so they are merged into one
    // event.
    model.Take({"cladd:10.0.0.7;1;1;WG\\anna;;8.1;;;1;0;", "clfile:WG\\anna;0"});
    EXPECT_EQ(Events().size(), 1u);
    // The ID is matched without regard to case. A client that leaves stays known and is only
    // marked as not connected.
    model.Take({"cldel:wg\\ANNA"});
    const std::vector<std::string> changed = Events();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_NE(changed[0].find(R"("event":"client_changed")"), std::string::npos);
    EXPECT_NE(changed[0].find(R"("connected":false)"), std::string::npos);
    model.Take({"cladd:;1;1;WG\\anna;;;;;0;1;"});
    EXPECT_NE(Events().at(0).find(R"("blocked":true,"latest_file":null)"), std::string::npos)
        << "a blocked ID has no freshness";
    // ClientList takes the complete list, so a known client that is missing from it is gone. This,
    // unlike cldel, produces client_removed.
    model.ClientList({});
    EXPECT_EQ(Events(),
              (std::vector<std::string>{R"({"event":"client_removed","id":"WG\\anna"})"}));
}

// The base that each health case changes: file mode 0, not read-only, and nobody named after the
// semicolon as holder of the edit lock.
ServerState HealthyState() {
    ServerState state;
    state.values = {{"getport", "1026"}, {"gettcpok", "1"},      {"getfilemode", "0"},
                    {"getver", "8.1.0"}, {"getfilestats", "0;"}, {"getfile", "/srv/p.vtp"}};
    state.running = "start";
    return state;
}

TEST(HealthCheckTest, JudgesEachStateTheCheckReports) {
    // Taken once and handed to JudgeHealth, so the lock's age does not depend on how long the test
    // runs.
    const auto now = std::chrono::system_clock::now();
    const std::string tenMinutesAgo = IsoUtcTime(now - 600s);
    const struct Case {
        const char* what;
        std::map<std::string, std::string> values;
        std::string running;
        // Empty limits mean a warning at 3600 s and no critical limit, as in
        // "lock_age=600s;3600;;0". With 300 s and 500 s, an age of 600 s passes both and the
        // critical one wins.
        HealthLimits limits;
        HealthState state;
        // Only a part of the line. When the port is not bound the server is stopped too, and the
        // line has to name the port as the cause.
        const char* text;
    } cases[] = {
        {"healthy",
         {},
         "start",
         {},
         HealthState::Ok,
         "VANTOR OK - server 8.1.0 running on port 1026"},
        {"stopped", {}, "stop", {}, HealthState::Critical, "TCP server not running"},
        {"unbound",
         {{"gettcpok", "0"}},
         "stop",
         {},
         HealthState::Critical,
         "TCP port 1026 not listening"},
        {"read-only", {{"getfilestats", "1;"}}, "start", {}, HealthState::Critical, "read-only"},
        {"read-only but not shared",
         {{"getfilestats", "1;"}, {"getfilemode", "1"}},
         "start",
         {},
         HealthState::Ok,
         "VANTOR OK"},
        {"lock young",
         {{"getfilestats", "0;WG\\anna"}, {"geteditsince", tenMinutesAgo}},
         "start",
         {},
         HealthState::Ok,
         "lock_age=600s;3600;;0"},
        {"lock old",
         {{"getfilestats", "0;WG\\anna"}, {"geteditsince", tenMinutesAgo}},
         "start",
         {300s, std::nullopt},
         HealthState::Warning,
         "edit lock held by WG\\anna for 600 s"},
        {"lock too old",
         {{"getfilestats", "0;WG\\anna"}, {"geteditsince", tenMinutesAgo}},
         "start",
         {300s, 500s},
         HealthState::Critical,
         "lock_age=600s;300;500;0"},
        {"lock age unknown",
         {{"getfilestats", "0;WG\\anna"}},
         "start",
         {1s, 1s},
         HealthState::Ok,
         "lock_age=0s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerState state = HealthyState();
        // Replaces a value of the base or adds one it lacks, such as geteditsince. Without that
        // key the lock's age counts as 0 s, which stays below even a limit of 1 s.
        for (const auto& [key, value] : c.values) state.values[key] = value;
        state.running = c.running;
        const HealthReport report = JudgeHealth(state, now, c.limits);
        EXPECT_EQ(report.state, c.state);
        EXPECT_NE(report.line.find(c.text), std::string::npos) << report.line;
        // The figures after the bar belong to every report, a critical one included.
        EXPECT_NE(report.line.find(" | clients="), std::string::npos) << report.line;
    }
    // Failing to get an answer is not always critical: no server is, but a busy one leaves the
    // state unknown.
    EXPECT_EQ(UnreachableHealth(AdminError(AdminFailure::NoServer, "x")).state,
              HealthState::Critical);
    EXPECT_EQ(UnreachableHealth(AdminError(AdminFailure::Busy, "x")).state, HealthState::Unknown);
    // An option without its value is a usage error; a bare number is read as seconds.
    EXPECT_EQ(FailureOf([] { ParseHealthArguments({"--lock-warning"}); }), AdminFailure::Usage);
    EXPECT_EQ(ParseHealthArguments({"--lock-critical", "9"}).lockCritical, 9s);
}

}  // namespace
}  // namespace vnt
