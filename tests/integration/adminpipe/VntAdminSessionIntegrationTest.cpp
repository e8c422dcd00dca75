// SPDX-License-Identifier: GPL-3.0-or-later
// vntadmin session against the real vntserver: the snapshot, every kind of event as the server
// changes, the requests and their answers, unreadable requests, and how a session ends.
#include <fstream>

#include "tests/integration/adminpipe/AdminJsonFixture.h"
#include "tests/integration/adminpipe/AdminLink.h"

namespace vnt::test {
namespace {

using namespace std::chrono_literals;

// Keeps one vntadmin session process running per test and talks to it in JSON lines, requests
// going in and answers and events coming out. Ready reads past the snapshot, so what a test looks
// for afterwards stems from later changes. Ask pairs a request with its answer by ID, while
// NextWhere and ClientEvent wait for an event that fits a condition. The tests cause these events
// through real workstations, through requests, or by disturbing the server and its files. A
// session holds the server's one manager connection for as long as it runs.
const std::string kAnna = "WG\\PC1\\anna";

std::string Kind(const JsonValue& line) {
    // A line without an event name, such as an answer to a request, gives an empty kind and so
    // matches none of the kinds the tests wait for.
    const JsonValue* event = line.Find("event");
    return event && event->IsString() ? event->AsString() : "";
}

class SessionTest : public ::testing::Test {
  protected:
    // A session past its snapshot.
    std::unique_ptr<SessionProcess> Ready() {
        auto session = StartSession(server.PipePath());
        // A null value means that no such line came. EXPECT is used because the function returns a
        // value, which the ASSERT macros do not allow.
        EXPECT_FALSE(session->NextWhere(EventOf("snapshot_complete")).IsNull());
        return session;
    }
    // Sends the request and returns its answer.
    JsonValue Ask(SessionProcess& session, int64_t id, const std::string& command,
                  const JsonValue& args = JsonValue::Object{}) {
        session.Send(WriteJson({{"id", id}, {"command", command}, {"args", args}}));
        // Events may be written between a request and its answer, so the answer is found by its ID
        // and not taken as the next line.
        return session.AnswerOf(id);
    }
    // The next event of the kind about the client with the ID, whose record has the value
    // under key when a key is given.
    static JsonValue ClientEvent(SessionProcess& session, const std::string& kind,
                                 const std::string& id, const char* key = nullptr,
                                 const JsonValue& value = {}) {
        return session.NextWhere([&](const JsonValue& line) {
            // Some events carry a whole client record and others just the ID at the top level, so
            // a match in either place counts.
            const bool about =
                At(line, {"client", "id"}) == JsonValue(id) || At(line, {"id"}) == JsonValue(id);
            // Without a key any event of the kind about this client will do. With one, events that
            // show another value are passed over until the wanted state appears.
            return Kind(line) == kind && about && (!key || At(line, {"client", key}) == value);
        });
    }

    ServerProcess server;
};

TEST_F(SessionTest, TheSnapshotComesFirstInItsOrder) {
    std::ofstream(server.DefaultPhraseFile()) << "v1";
    auto anna = Workstation(server, "anna");
    auto session = StartSession(server.PipePath());
    std::vector<std::string> kinds;
    // The lines are read one by one without a filter, so an extra or misplaced line changes the
    // list and fails the test.
    for (int i = 0; i < 7; ++i) kinds.push_back(Kind(session->Next()));
    EXPECT_EQ(kinds, (std::vector<std::string>{"server", "settings", "file", "clients", "backups",
                                               "log", "snapshot_complete"}));
    // The lines read so far stand here in order of arrival, so index 0 is the server line and
    // index 5 the log.
    const std::vector<JsonValue>& seen = session->Seen();
    EXPECT_EQ(At(seen[0], {"running"}), JsonValue(true));
    EXPECT_EQ(At(seen[1], {"settings", "port"}), JsonValue(server.TcpPort()));
    // Nothing has changed yet at the snapshot, so the list of changed settings is empty. Later
    // events name the settings that differ.
    EXPECT_EQ(At(seen[1], {"changed"}), JsonValue(JsonValue::Array{}));
    EXPECT_EQ(At(seen[2], {"location"}), JsonValue(server.DefaultPhraseFile().string()));
    ASSERT_TRUE(At(seen[3], {"clients"}).IsArray());
    ASSERT_EQ(At(seen[3], {"clients"}).AsArray().size(), 1u);
    EXPECT_EQ(At(At(seen[3], {"clients"}).AsArray()[0], {"id"}), JsonValue(kAnna));
    EXPECT_EQ(At(seen[4], {"backups"}), JsonValue(JsonValue::Array{}));
    EXPECT_NE(WriteJson(At(seen[5], {"lines"})).find("Service started"), std::string::npos);
    // The answer itself is empty; the snapshot is written again as separate lines that end with
    // snapshot_complete.
    EXPECT_EQ(Ask(*session, 1, "snapshot"),
              (JsonValue{{"id", 1}, {"ok", true}, {"result", JsonValue::Object{}}}));
    EXPECT_FALSE(session->NextWhere(EventOf("snapshot_complete")).IsNull()) << "written again";
    session->CloseInput();
    EXPECT_EQ(session->Wait(), 0) << "the end of the input ends the session cleanly";
}

TEST_F(SessionTest, ClientEventsFollowTheWorkstations) {
    auto session = Ready();
    auto anna = Workstation(server, "anna");
    const JsonValue added = ClientEvent(*session, "client_added", kAnna);
    ASSERT_FALSE(added.IsNull());
    EXPECT_EQ(At(added, {"client", "connected"}), JsonValue(true));

    const JsonValue revoked = Ask(*session, 2, "revoke", {{"right", "write"}, {"client", kAnna}});
    EXPECT_EQ(At(revoked, {"ok"}), JsonValue(true)) << WriteJson(revoked);
    EXPECT_EQ(At(revoked, {"result", "client", "write"}), JsonValue(false));
    // The session's own request also leads to an event, so a program that follows the events needs
    // no special handling for changes it asked for itself.
    EXPECT_FALSE(ClientEvent(*session, "client_changed", kAnna, "write", false).IsNull());

    anna.reset();
    // Waiting until the client is shown as disconnected matters for the next step, as a connected
    // client cannot be removed.
    EXPECT_FALSE(ClientEvent(*session, "client_changed", kAnna, "connected", false).IsNull());

    EXPECT_EQ(At(Ask(*session, 3, "remove", {{"client", kAnna}}), {"result", "removed"}),
              JsonValue(kAnna));
    EXPECT_FALSE(ClientEvent(*session, "client_removed", kAnna).IsNull());
}

TEST_F(SessionTest, FileSettingsLogAndBackupEvents) {
    std::ofstream(server.DefaultPhraseFile()) << "v1";
    auto session = Ready();
    auto anna = Workstation(server, "anna");
    ASSERT_EQ(anna->TryFileMod().code, 200);
    // A file event may also come without a lock, so the search goes on until one has a lock time
    // as a string.
    const JsonValue locked = session->NextWhere([](const JsonValue& line) {
        return Kind(line) == "file" && At(line, {"locked_since"}).IsString();
    });
    EXPECT_EQ(At(locked, {"locked_by"}), JsonValue(kAnna)) << WriteJson(locked);
    // The upload is done step by step because the lock has already been taken above. The server
    // must accept UPDATEFILE before the content is sent, and EndFileMod completes the change.
    ASSERT_EQ(anna->Connection().Command("UPDATEFILE").code, 200);
    anna->Connection().WritePayload("v2");
    ASSERT_EQ(anna->EndFileMod().code, 200);
    // Ready has read past the backups line of the snapshot, so this one follows the save and lists
    // the copy of the old content.
    const JsonValue backups = session->NextWhere(EventOf("backups"));
    ASSERT_TRUE(At(backups, {"backups"}).IsArray()) << WriteJson(backups);
    EXPECT_EQ(At(backups, {"backups"}).AsArray().size(), 1u);
    const JsonValue logged = session->NextWhere([](const JsonValue& line) {
        return Kind(line) == "log" &&
               WriteJson(line).find("Creating backup file...") != std::string::npos;
    });
    EXPECT_FALSE(logged.IsNull()) << "new log lines follow";

    // Several settings go in one request, and the answer tells whether the server had to restart
    // for them. These three need no restart.
    const JsonValue applied =
        Ask(*session, 4, "apply",
            {{"settings", {{"backupcount", 3}, {"dolog", true}, {"logsize", 256}}}});
    EXPECT_EQ(At(applied, {"result", "settings", "backupcount"}), JsonValue(3))
        << WriteJson(applied);
    EXPECT_EQ(At(applied, {"result", "restarted"}), JsonValue(false));
    const JsonValue settings = session->NextWhere(EventOf("settings"));
    // Logging was already on, so dolog is not listed although the request named it.
    EXPECT_EQ(At(settings, {"changed"}), JsonValue(JsonValue::Array{"backupcount", "logsize"}))
        << WriteJson(settings);
    EXPECT_EQ(AdminJson(server.PipePath(), {"get", "logsize"}).exitCode, 4)
        << "the session holds the one manager connection";
}

TEST_F(SessionTest, RequestsAnswerWithResultsOrErrors) {
    auto session = Ready();
    // The failing cases cover three reasons: command_failed when the named client or backup does
    // not exist, usage when a setting or its value is not accepted, and bad_request when an
    // argument is missing or the command is unknown.
    struct Case {
        const char* command;
        JsonValue args;
        JsonValue expected;  // the "result", or the error's "reason" as a string
        bool ok;
    } cases[] = {
        {"get", {{"name", "port"}}, {{"name", "port"}, {"value", server.TcpPort()}}, true},
        {"set",
         {{"name", "dostats"}, {"value", false}},
         {{"name", "dostats"}, {"value", false}},
         true},
        {"statistics", {{"enabled", true}}, {{"enabled", true}}, true},
        {"release_lock", JsonValue::Object{}, {{"released_from", nullptr}}, true},
        {"backups", JsonValue::Object{}, {{"backups", JsonValue::Array{}}}, true},
        {"grant", {{"right", "write"}, {"client", "WG\\nobody"}}, "command_failed", false},
        {"restore", {{"name", "nothing.vtp.bak"}}, "command_failed", false},
        {"set", {{"name", "filemode"}, {"value", 7}}, "usage", false},
        {"apply", {{"settings", {{"version", "1"}}}}, "usage", false},
        {"grant", {{"right", "write"}}, "bad_request", false},
        {"dance", JsonValue::Object{}, "bad_request", false},
    };
    int64_t id = 10;
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.command) + " " + WriteJson(test.args));
        // The ID is raised before each use, so the eleven cases get 11 to 21 and none can be
        // mistaken for the answer of another.
        const JsonValue answer = Ask(*session, ++id, test.command, test.args);
        EXPECT_EQ(At(answer, {"ok"}), JsonValue(test.ok)) << WriteJson(answer);
        if (test.ok)
            EXPECT_EQ(At(answer, {"result"}), test.expected);
        else
            EXPECT_EQ(At(answer, {"error", "reason"}), test.expected);
    }
    // The four lines are no JSON, JSON that is no object, an object without a command, and a line
    // of 70000 characters.
    for (const std::string& line : {std::string("not json"), std::string("[1,2]"),
                                    std::string("{\"id\": 5}"), std::string(70000, 'x')}) {
        session->Send(line);
        // Three of these lines carry no ID to search by, so the next line written is taken as the
        // answer.
        const JsonValue answer = session->Next();
        EXPECT_EQ(At(answer, {"error", "reason"}), JsonValue("bad_request")) << WriteJson(answer);
    }
    // A normal request still works afterwards, which shows that unreadable lines do not end the
    // session.
    const JsonValue log = Ask(*session, 99, "log");
    EXPECT_TRUE(At(log, {"result", "lines"}).IsArray());
}

TEST_F(SessionTest, TheFreePortSearchFindsAPortAndPutsTheServerBack) {
    auto session = Ready();
    // With five tries and a server on port 40000, the result must lie between 40001 and 40005,
    // which the two comparisons below check.
    const JsonValue answer = Ask(*session, 7, "find_free_port", {{"max_tries", 5}});
    ASSERT_EQ(At(answer, {"ok"}), JsonValue(true)) << WriteJson(answer);
    const int64_t port = At(answer, {"result", "port"}).AsInteger();
    EXPECT_GT(port, server.TcpPort());
    EXPECT_LE(port, server.TcpPort() + 5);
    bool tried = false;
    // The search reports each port while it is still running, before the answer, so the found port
    // is looked up among the lines already read.
    for (const JsonValue& line : session->Seen())
        tried = tried || (Kind(line) == "port_search" && At(line, {"trying"}) == JsonValue(port));
    EXPECT_TRUE(tried);
    // The search only reports a port. The setting must be back at the old value afterwards.
    EXPECT_EQ(At(Ask(*session, 8, "get", {{"name", "port"}}), {"result", "value"}),
              JsonValue(server.TcpPort()));
}

TEST_F(SessionTest, AnIncompatibleWorkstationAndAConfigErrorAreEvents) {
    auto session = Ready();
    // Building the workstation may throw when the server drops it. The test needs just the
    // attempt, so it goes on in either case.
    try {
        Workstation(server, "otto", "1.0.0");
    } catch (const std::exception&) {
        // the server ends the connection of a version it does not serve
    }
    const JsonValue incompatible = session->NextWhere(EventOf("incompatible_client"));
    EXPECT_EQ(At(incompatible, {"ip"}), JsonValue("127.0.0.1")) << "an old version is announced";
    std::filesystem::remove(server.DataDir() / "config.ini");
    // A folder in place of the configuration file makes saving fail even for root, which a
    // read-only file would not do.
    std::filesystem::create_directory(server.DataDir() / "config.ini");
    // The change makes the server save its configuration. The answer is ignored because the event
    // is what counts here.
    Ask(*session, 3, "set", {{"name", "defwrite"}, {"value", false}});
    EXPECT_FALSE(session->NextWhere(EventOf("config_error")).IsNull());
}

TEST_F(SessionTest, ALostConnectionEndsTheSession) {
    auto session = Ready();
    server.Stop();
    // The session reports the loss as a last event and then ends by itself with exit code 7,
    // although its input is still open.
    const JsonValue lost = session->NextWhere(EventOf("connection_lost"));
    EXPECT_EQ(At(lost, {"error", "reason"}), JsonValue("connection_lost")) << WriteJson(lost);
    EXPECT_EQ(session->Wait(), 7);
}

TEST_F(SessionTest, AFailedConnectionIsOneErrorLine) {
    auto manager = ConnectManager(server.PipePath());
    auto busy = StartSession(server.PipePath());
    // The error is the first line, with no part of a snapshot before it, and the process then ends
    // with the code vntadmin uses for a busy server.
    EXPECT_EQ(At(busy->Next(), {"error", "reason"}), JsonValue("busy"));
    EXPECT_EQ(busy->Wait(), 4);
    auto none = StartSession(server.PipePath().string() + ".none");
    const JsonValue error = none->Next();
    EXPECT_EQ(At(error, {"error", "reason"}), JsonValue("no_server"));
    EXPECT_EQ(At(error, {"error", "hint"}), JsonValue("sudo systemctl start vantor-server"));
    EXPECT_EQ(none->Wait(), 3);
}

}  // namespace
}  // namespace vnt::test
