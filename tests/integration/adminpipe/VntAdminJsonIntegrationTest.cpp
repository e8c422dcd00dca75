// SPDX-License-Identifier: GPL-3.0-or-later
// vntadmin --json against the real vntserver: one document per command with the documented
// keys, and failures as the error object with vntadmin's exit codes.
#include <fstream>

#include "tests/integration/adminpipe/AdminJsonFixture.h"
#include "tests/integration/adminpipe/AdminLink.h"

namespace vnt::test {
namespace {

using namespace std::chrono_literals;

// Runs vntadmin with JSON output against a server started for each test and compares the parsed
// documents with expected values. Most tests go through Json, which fills in the fixture's pipe
// path; a check for an absent server calls AdminJson directly with another path. Table-driven
// tests run their cases in order against the same server, so a change made by one case is still
// there for the next. Many comparisons take the whole document, so an extra, missing or
// differently typed key fails them, while the rest pick single values out with At.
class VntAdminJsonTest : public ::testing::Test {
  protected:
    JsonResult Json(std::vector<std::string> command) {
        return AdminJson(server.PipePath(), std::move(command));
    }

    ServerProcess server;
};

TEST_F(VntAdminJsonTest, StatusDescribesServerSettingsFileAndClients) {
    auto anna = Workstation(server, "anna");
    const JsonResult status = Json({"status"});
    ASSERT_EQ(status.exitCode, 0) << status.out;
    const JsonValue& document = status.document;
    EXPECT_EQ(At(document, {"server", "running"}), JsonValue(true));
    EXPECT_EQ(At(document, {"server", "tcp_ok"}), JsonValue(true));
    EXPECT_TRUE(At(document, {"server", "addresses"}).IsArray());
    EXPECT_TRUE(At(document, {"server", "version"}).IsString());
    // The ports are compared as numbers; the same digits in a string would not do.
    EXPECT_EQ(At(document, {"settings", "port"}), JsonValue(server.TcpPort()));
    EXPECT_EQ(At(document, {"settings", "udpport"}), JsonValue(server.UdpPort()));
    EXPECT_EQ(At(document, {"settings", "dobackup"}), JsonValue(true));
    EXPECT_EQ(At(document, {"settings", "password_set"}), JsonValue(false));
    EXPECT_TRUE(At(document, {"settings", "pass"}).IsNull()) << "the password is never listed";
    EXPECT_EQ(At(document, {"file", "location"}), JsonValue(server.DefaultPhraseFile().string()));
    EXPECT_EQ(At(document, {"file", "mode"}), JsonValue(0));
    EXPECT_EQ(At(document, {"file", "locked_by"}), JsonValue());
    EXPECT_EQ(At(document, {"clients", "known"}), JsonValue(1));
    EXPECT_EQ(At(document, {"clients", "connected"}), JsonValue(1));
    EXPECT_EQ(At(document, {"clients", "blocked"}), JsonValue(0));
}

TEST_F(VntAdminJsonTest, ValuesAreTypedByTheirSetting) {
    // The command's words are strings, but the answer has the type of the setting: "4" comes back
    // as the number 4 and "off" as false. A set is answered in the same name and value form as a
    // get.
    struct Case {
        std::vector<std::string> command;
        JsonValue value;
    } cases[] = {
        {{"get", "port"}, JsonValue(server.TcpPort())},
        {{"get", "dolog"}, JsonValue(true)},
        {{"get", "file"}, JsonValue(server.DefaultPhraseFile().string())},
        {{"get", "running"}, JsonValue(true)},
        {{"get", "tcpok"}, JsonValue(true)},
        {{"get", "filestatus"}, JsonValue{{"read_only", false}, {"locked_by", nullptr}}},
        {{"set", "backupcount", "4"}, JsonValue(4)},
        {{"set", "defwrite", "off"}, JsonValue(false)},
        {{"set", "logsize", "300"}, JsonValue(300)},
        {{"set", "filemode", "1"}, JsonValue(1)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.command[0] + " " + test.command[1]);
        const JsonResult result = Json(test.command);
        EXPECT_EQ(result.exitCode, 0) << result.out;
        EXPECT_EQ(result.document, (JsonValue{{"name", test.command[1]}, {"value", test.value}}));
    }
    // The addresses depend on the machine the test runs on, so only the type is checked.
    EXPECT_TRUE(At(Json({"get", "ip"}).document, {"value"}).IsArray());
    // Setting the password reports that it changed but does not repeat it. Only the explicit get
    // that follows returns the value.
    EXPECT_EQ(Json({"set", "pass", "S3cret"}).document,
              (JsonValue{{"name", "pass"}, {"changed", true}}));
    EXPECT_EQ(Json({"get", "pass"}).document, (JsonValue{{"name", "pass"}, {"value", "S3cret"}}));
}

TEST_F(VntAdminJsonTest, ClientCommandsAnswerWithTheClientRecord) {
    auto anna = Workstation(server, "anna");
    const std::string id = "WG\\PC1\\anna";
    const JsonResult clients = Json({"clients"});
    ASSERT_EQ(clients.exitCode, 0) << clients.out;
    // The full record is compared while the client is connected and has not downloaded the file,
    // so latest_file is false. The ID is a complete one with its parts joined by backslashes.
    EXPECT_EQ(clients.document, (JsonValue{{"clients", JsonValue::Array{JsonValue{
                                                           {"id", id},
                                                           {"ip", "127.0.0.1"},
                                                           {"write", true},
                                                           {"config", true},
                                                           {"version", "8.1.0"},
                                                           {"connected", true},
                                                           {"blocked", false},
                                                           {"latest_file", false},
                                                           {"time_saved", ""},
                                                           {"money_saved", ""},
                                                       }}}}));
    // The cases build on each other: write access is taken away and given back, and the client is
    // blocked before it is unblocked. Each one names the key in the returned record that must show
    // the new state.
    struct Case {
        std::vector<std::string> command;
        const char* key;
        JsonValue expected;
    } cases[] = {
        {{"revoke", "write", id}, "write", JsonValue(false)},
        {{"grant", "write", id}, "write", JsonValue(true)},
        {{"revoke", "config", id}, "config", JsonValue(false)},
        {{"block", id}, "blocked", JsonValue(true)},
        {{"unblock", id}, "blocked", JsonValue(false)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.command[0]);
        const JsonResult result = Json(test.command);
        EXPECT_EQ(result.exitCode, 0) << result.out;
        // The answer holds the record as it stands after the change, so a caller need not list the
        // clients again.
        EXPECT_EQ(At(result.document, {"client", test.key}), test.expected) << result.out;
        EXPECT_EQ(At(result.document, {"client", "id"}), JsonValue(id));
    }
    anna.reset();
    // The server learns of the closed connection a little later, and a connected client cannot be
    // removed. Waiting for the log line keeps the removal from coming too early.
    ASSERT_TRUE(server.WaitForLog("TCP DISCONNECT ("));
    const JsonResult removed = Json({"remove", id});
    EXPECT_EQ(removed.document, (JsonValue{{"removed", id}})) << removed.out;
}

TEST_F(VntAdminJsonTest, ServiceLogRawAndLockDocuments) {
    EXPECT_EQ(Json({"stop"}).document, (JsonValue{{"running", false}}));
    EXPECT_EQ(Json({"start"}).document, (JsonValue{{"running", true}}));
    EXPECT_EQ(Json({"restart"}).document, (JsonValue{{"running", true}}));
    // With nobody holding the lock the command still succeeds and reports null. The same command
    // further down names anna, who has taken the lock by then.
    EXPECT_EQ(Json({"release-lock"}).document, (JsonValue{{"released_from", nullptr}}));
    // The workstation joins after the stop and restart commands, so they cannot cut its connection
    // or cost it the lock.
    auto anna = Workstation(server, "anna");
    ASSERT_EQ(anna->TryFileMod().code, 200);
    EXPECT_TRUE(At(Json({"status"}).document, {"file", "locked_since"}).IsString());
    EXPECT_EQ(Json({"release-lock"}).document, (JsonValue{{"released_from", "WG\\PC1\\anna"}}));
    // The value is kept as a copy, because the document it comes from is a temporary that is gone
    // after this statement.
    const JsonValue lines = At(Json({"log"}).document, {"lines"});
    ASSERT_TRUE(lines.IsArray());
    // Writing the array back to text lets the search find the words in whichever line they stand.
    EXPECT_NE(WriteJson(lines).find("Service started"), std::string::npos);
    EXPECT_EQ(
        Json({"raw", "getport"}).document,
        (JsonValue{{"messages", JsonValue::Array{"getport:" + std::to_string(server.TcpPort())}}}));
}

TEST_F(VntAdminJsonTest, BackupsAndRestoreNameTheVersions) {
    // An empty list is still an array, not null or a missing key.
    EXPECT_EQ(Json({"backups"}).document, (JsonValue{{"backups", JsonValue::Array{}}}));
    std::ofstream(server.DefaultPhraseFile()) << "v1";
    auto anna = Workstation(server, "anna");
    // Replacing the existing file makes the server keep the old content as a backup. That content
    // is "v1", hence one entry with size 2.
    Upload(*anna, "v2");
    const JsonValue backups = At(Json({"backups"}).document, {"backups"});
    ASSERT_TRUE(backups.IsArray());
    ASSERT_EQ(backups.AsArray().size(), 1u);
    // The reference points into the local copy above, which has to outlive it.
    const JsonValue& backup = backups.AsArray()[0];
    EXPECT_EQ(At(backup, {"size"}), JsonValue(2));
    EXPECT_TRUE(At(backup, {"modified"}).IsString());
    EXPECT_TRUE(At(backup, {"modified_text"}).IsString());
    EXPECT_EQ(At(backup, {"saved_by"}), JsonValue()) << "v1 was not saved through the server";
    // The backup's name is not known in advance, so it is taken from the listing and handed to
    // restore unchanged.
    const std::string name = At(backup, {"name"}).AsString();
    EXPECT_EQ(Json({"restore", name, "--yes"}).document, (JsonValue{{"restored", name}}));
}

TEST_F(VntAdminJsonTest, FailuresAreErrorObjectsWithTheExitCodes) {
    // The reason separates two kinds of failure: code 1 for a well-formed command that could not
    // be carried out, and code 2 for one that was not understood.
    struct Case {
        const char* what;
        std::vector<std::string> command;
        int code;
        const char* reason;
    } cases[] = {
        {"unknown client", {"grant", "write", "WG\\nobody"}, 1, "command_failed"},
        {"bad value", {"set", "port", "x"}, 2, "usage"},
        {"unknown command", {"frobnicate"}, 2, "usage"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const JsonResult result = Json(test.command);
        EXPECT_EQ(result.exitCode, test.code);
        // The code inside the document must equal the exit code, so a caller can rely on either of
        // them.
        EXPECT_EQ(At(result.document, {"error", "code"}), JsonValue(test.code)) << result.out;
        EXPECT_EQ(At(result.document, {"error", "reason"}), JsonValue(test.reason));
        EXPECT_TRUE(At(result.document, {"error", "message"}).IsString());
    }
    // No server listens on the altered path, so the error carries a hint with the command that
    // starts one.
    const JsonResult noServer = AdminJson(server.PipePath().string() + ".none", {"status"});
    EXPECT_EQ(noServer.exitCode, 3);
    EXPECT_EQ(At(noServer.document, {"error", "reason"}), JsonValue("no_server"));
    EXPECT_EQ(At(noServer.document, {"error", "hint"}),
              JsonValue("sudo systemctl start vantor-server"));
    // This connection lasts until the end of the test and makes later commands fail as busy, so
    // the case comes last.
    auto manager = ConnectManager(server.PipePath());
    const JsonResult busy = Json({"status"});
    EXPECT_EQ(busy.exitCode, 4);
    EXPECT_EQ(At(busy.document, {"error", "reason"}), JsonValue("busy"));
}

}  // namespace
}  // namespace vnt::test
