// SPDX-License-Identifier: GPL-3.0-or-later
// The admin command set against a real service object: replies, defaults for arguments that
// are not numbers, side effects and the errors that end a manager's connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/FileVersion.h"
#include "server/adminpipe/AdminCommand.h"
#include "tests/server/adminpipe/ServiceHarness.h"

namespace vnt {
namespace {

using Messages = std::vector<std::string>;

// Gives each test a freshly started service, so settings, clients and log lines of one test cannot
// reach another. Run sends one message and returns what the service queued for the manager in
// response; an exception from a command passes through it to the test.
class AdminCommandTest : public ::testing::Test {
  protected:
    // The service is already running when a test body begins. A test that must prepare the data
    // folder before the start needs a harness of its own.
    AdminCommandTest() { harness.Start(); }

    VantorService& service() { return harness.Service(); }
    Messages Run(const std::string& message) { return harness.Run(message); }
    // Replies are dropped, so this suits set-up steps whose effect is checked by a later query.
    void RunAll(const Messages& messages) {
        for (const std::string& message : messages) Run(message);
    }
    // Reads the file on disk and not the settings in memory, so it shows what was really saved. A
    // file that cannot be opened gives an empty string.
    std::string ConfigText() {
        std::ifstream file(harness.DataDir() / "config.ini");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    test::ServiceHarness harness;
};

// One command after some set-up commands (their replies ignored) and what it queues.
struct ReplyCase {
    const char* what;
    Messages setup;
    std::string message;
    Messages expected;
};

// Most fallback cases first set a value that differs from the fallback; otherwise an ignored
// command would look the same. "setfilemode:2" then "setfilemode:x" must read 0, which proves that
// the second command took effect. The setters differ on bad input: the backup count falls back to
// 10, the log size keeps its 64, and pass mode 7 becomes 1, whereas a file mode out of range
// throws.
TEST_F(AdminCommandTest, GettersAndSettersReplyAndFallBackToTheirDefaults) {
    const ReplyCase cases[] = {
        {"getter", {}, "getport", {"getport:1026"}},
        {"bare keyword in capitals", {}, "GETPORT", {"getport:1026"}},
        {"colon keyword in capitals is ignored", {"SETPORT:2000"}, "getport", {"getport:1026"}},
        {"port that is not a number", {"setport:abc"}, "getport", {"getport:1026"}},
        {"keyword without its colon", {"setport"}, "getport", {"getport:1026"}},
        {"udp port that is not a number", {"setudpport:x"}, "getudpport", {"getudpport:0"}},
        {"password with another keyword",
         {"setpass:setdolog:0"},
         "getpass",
         {"getpass:setdolog:0"}},
        {"... which leaves logging on", {"setpass:setdolog:0"}, "getdolog", {"getdolog:1"}},
        {"password with colons", {"setpass:a:b"}, "getpass", {"getpass:a:b"}},
        {"empty password", {"setpass:x", "setpass:"}, "getpass", {"getpass:"}},
        {"empty password means mode 0",
         {"setpass:", "setpassmode:2"},
         "getpassmode",
         {"getpassmode:0"}},
        {"pass mode", {"setpass:x", "setpassmode:2"}, "getpassmode", {"getpassmode:2"}},
        {"pass mode out of range",
         {"setpass:x", "setpassmode:2", "setpassmode:7"},
         "getpassmode",
         {"getpassmode:1"}},
        {"pass mode not a number",
         {"setpass:x", "setpassmode:2", "setpassmode:x"},
         "getpassmode",
         {"getpassmode:1"}},
        {"file mode", {"setfilemode:2"}, "getfilemode", {"getfilemode:2"}},
        {"file mode not a number",
         {"setfilemode:2", "setfilemode:x"},
         "getfilemode",
         {"getfilemode:0"}},
        {"file update", {"setfileupdate:1"}, "getfileupdate", {"getfileupdate:1"}},
        {"file update not a number",
         {"setfileupdate:1", "setfileupdate:x"},
         "getfileupdate",
         {"getfileupdate:0"}},
        {"backups off", {"setdobackup:0"}, "getdobackup", {"getdobackup:0"}},
        {"backups not a number",
         {"setdobackup:0", "setdobackup:"},
         "getdobackup",
         {"getdobackup:1"}},
        {"backup count", {"setbackupcount:3"}, "getbackupcount", {"getbackupcount:3"}},
        {"backup count not a number",
         {"setbackupcount:3", "setbackupcount:x"},
         "getbackupcount",
         {"getbackupcount:10"}},
        {"backup count zero is ignored",
         {"setbackupcount:3", "setbackupcount:0"},
         "getbackupcount",
         {"getbackupcount:3"}},
        {"default write", {"setdefwrite:0"}, "getdefwrite", {"getdefwrite:0"}},
        {"default write not a number",
         {"setdefwrite:0", "setdefwrite:x"},
         "getdefwrite",
         {"getdefwrite:1"}},
        {"default config", {"setdefconfig:0"}, "getdefconfig", {"getdefconfig:0"}},
        {"default config not a number",
         {"setdefconfig:0", "setdefconfig:"},
         "getdefconfig",
         {"getdefconfig:1"}},
        {"log size", {"setlogsize:64"}, "getlogsize", {"getlogsize:64"}},
        {"log size not a number",
         {"setlogsize:64", "setlogsize:x"},
         "getlogsize",
         {"getlogsize:64"}},
        {"logging off", {"setdolog:0"}, "getdolog", {"getdolog:0"}},
        {"logging not a number", {"setdolog:0", "setdolog:x"}, "getdolog", {"getdolog:1"}},
        {"statistics off", {"setdostats:0"}, "getdostats", {"getdostats:0"}},
        {"statistics not a number",
         {"setdostats:0", "setdostats:x"},
         "getdostats",
         {"getdostats:1"}},
        {"same-user rule", {"sameusers:1"}, "getsameusers", {"getsameusers:1"}},
        {"same-user rule not a number",
         {"sameusers:0", "sameusers:x"},
         "getsameusers",
         {"getsameusers:2"}},
        {"file status", {}, "getfilestats", {"getfilestats:0;"}},
        {"running", {}, "getrunning", {"start"}},
        {"running after stop", {"stop"}, "getrunning", {"stop"}},
        {"bound", {}, "gettcpok", {"gettcpok:1"}},
        {"client count echoes the command", {}, "CLCount", {"CLCount:0"}},
        {"old manager", {}, "getcompatible:8.0.11", {"notcompatible"}},
        {"new manager", {}, "getcompatible:8.0.12", {"compatible"}},
        {"no manager version", {}, "getcompatible:", {"notcompatible"}},
        {"unknown message", {}, "hello", {}},
        {"empty message", {}, "", {}},
        {"stop while stopped", {"stop"}, "stop", {}},
        {"start after stop", {"stop"}, "start", {"gettcpok:1", "start"}},
        {"restart echoes the command",
         {},
         "Restart",
         {"stop", "gettcpok:1", "start", "Restart:OK"}},
        {"empty client list", {}, "cllist", {}},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a service of its own, since the set-up commands change settings or stop
        // the service and would otherwise leak into the next case.
        test::ServiceHarness fresh;
        fresh.Start();
        for (const std::string& setup : c.setup) fresh.Run(setup);
        // The whole list is compared, so a surplus message or a different order fails as well.
        EXPECT_EQ(fresh.Run(c.message), c.expected);
    }
}

// A reload may queue other messages, so only those of a real start are excluded. The single entry
// in the list of started ports shows that the port was not bound a second time.
TEST_F(AdminCommandTest, StartWhileStartedOnlyReloads) {
    for (const std::string& message : Run("start")) {
        EXPECT_NE(message, "start");
        EXPECT_FALSE(message.starts_with("gettcpok:")) << message;
    }
    EXPECT_EQ(harness.StartedPorts(), std::vector<int>{1026});
}

// The expected texts are worked out at run time, because the paths, the version and the addresses
// depend on the machine and on the harness's folder.
TEST_F(AdminCommandTest, PathsVersionAndAddressesComeFromTheService) {
    EXPECT_EQ(Run("getlogpath"),
              Messages{"getlogpath:" + (harness.DataDir() / "log.txt").string()});
    EXPECT_EQ(Run("getconfigpath"),
              Messages{"getconfigpath:" + (harness.DataDir() / "config.ini").string()});
    // The version is that of the running executable, which here is the test program itself.
    EXPECT_EQ(Run("getver"), Messages{"getver:" + FileVersionText("/proc/self/exe")});
    std::string addresses;
    // Rebuilds the comma-separated list; the separator is left out before the first address, and
    // no addresses at all give an empty value.
    for (const std::string& address : service().LocalAddresses())
        addresses += (addresses.empty() ? "" : ",") + address;
    EXPECT_EQ(Run("getip"), Messages{"getip:" + addresses});
}

TEST_F(AdminCommandTest, GetLogSendsOneMessagePerLineOldestFirst) {
    service().WriteLog("first marker");
    service().WriteLog("second marker");
    Messages expected;
    // Taken before the command runs, so equality also shows that "getlog" adds no line of its own
    // ahead of its answer.
    for (const std::string& line : service().Log().Lines()) expected.push_back("addlog:" + line);
    Messages sent = Run("getlog");
    EXPECT_EQ(sent, expected);
    // Must stop the test here: with fewer than two messages the index below would wrap around.
    ASSERT_GE(sent.size(), 2u);
    // Only the end is compared, because each log line has a prefix in front of its text.
    EXPECT_TRUE(sent[sent.size() - 2].ends_with(": first marker"));
    EXPECT_TRUE(sent.back().ends_with(": second marker"));
}

// The log lines a "getlogsince:" answer carries, and the count it ends with.
std::pair<Messages, std::string> LinesAndCount(const Messages& sent) {
    // Without this guard the range below would end before it begins.
    if (sent.empty()) return {};
    Messages lines(sent.begin(), sent.end() - 1);
    // Strips the seven characters of "addlog:". A message of another kind is kept with a "?" in
    // front, so that the comparison in the test fails instead of hiding it.
    for (std::string& line : lines)
        line = line.starts_with("addlog:") ? line.substr(7) : "?" + line;
    // The count has to be the last message; 12 is the length of "getlogsince:". Anything else
    // there yields "?", which the test checks for.
    const std::string count =
        sent.back().starts_with("getlogsince:") ? sent.back().substr(12) : "?";
    return {lines, count};
}

// Plays a manager that polls the log: it asks from 0, keeps the count it is given, and sends that
// count back to get only what is new.
TEST_F(AdminCommandTest, GetLogSinceSendsTheLinesAfterThoseSeenAndTheCountSoFar) {
    service().WriteLog("first marker");
    const Messages whole = service().Log().Lines();
    const auto [all, count] = LinesAndCount(Run("getlogsince:0"));
    EXPECT_EQ(all, whole);
    // The count is converted to a number further down, which would throw on "?".
    ASSERT_NE(count, "?");

    service().WriteLog("second marker");
    service().WriteLog("third marker");
    const auto [next, nextCount] = LinesAndCount(Run("getlogsince:" + count));
    ASSERT_EQ(next.size(), 2u);
    EXPECT_TRUE(next[0].ends_with(": second marker")) << next[0];
    EXPECT_TRUE(next[1].ends_with(": third marker")) << next[1];
    // Two lines were written since the first answer, so the count grows by exactly 2. This also
    // shows that polling adds no log lines, which would otherwise come back with each request.
    EXPECT_EQ(nextCount, std::to_string(std::stoull(count) + 2));
    EXPECT_EQ(LinesAndCount(Run("getlogsince:" + nextCount)).first, Messages{});

    // A count it cannot read, or one this run has not reached, gets every line.
    for (const char* unknown : {"", "x", "12x", "-1", "99999999999999999999", "1000000"}) {
        SCOPED_TRACE(unknown);
        // "12x" must not be read as 12, and neither "-1" nor the twenty-digit number, which is too
        // large for 64 bits, may wrap to a usable count. Sending everything lets a manager recover
        // when its count comes from an earlier run.
        EXPECT_EQ(LinesAndCount(Run(std::string("getlogsince:") + unknown)).first,
                  service().Log().Lines());
    }
}

TEST_F(AdminCommandTest, SetPortWithTheCurrentPortDoesNothing) {
    // With the file gone, any save would create it again, so its absence afterwards proves that
    // nothing was written.
    std::filesystem::remove(harness.DataDir() / "config.ini");
    EXPECT_EQ(Run("setport:1026"), Messages{});
    EXPECT_FALSE(std::filesystem::exists(harness.DataDir() / "config.ini"));
    EXPECT_EQ(harness.StartedPorts(), std::vector<int>{1026});
}

// The port list gains one entry per start, so 1500 after 1026 means one restart. The saved file is
// checked as well, because the new port must outlast this run.
TEST_F(AdminCommandTest, SetPortWithANewPortSavesAndRestarts) {
    EXPECT_EQ(Run("setport:1500"), (Messages{"stop", "gettcpok:1", "start"}));
    EXPECT_EQ(harness.StartedPorts(), (std::vector<int>{1026, 1500}));
    EXPECT_NE(ConfigText().find("Port=1500"), std::string::npos);
}

TEST_F(AdminCommandTest, ANewPortIsSavedOnceAndNothingIsReadAgain) {
    // Counts matching log lines from a given index on. The lines are fetched anew at each call,
    // and the index stays right only as long as no older lines are dropped from the log.
    const auto count = [this](std::string_view text, size_t from) {
        const std::vector<std::string> lines = service().Log().Lines();
        return std::count_if(
            lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    // Skips the lines of the first start, which may hold the same texts.
    const size_t before = service().Log().Lines().size();
    Run("setport:1500");
    EXPECT_EQ(count(": Saving settings: ", before), 1);
    EXPECT_EQ(count(": Loading Settings: ", before), 0);
    EXPECT_EQ(harness.StartedPorts(), (std::vector<int>{1026, 1500}));
}

// The harness makes 1500 and 1501 look taken. The first attempt stops the running service and
// fails to bind; the second has nothing left to stop, so it reports only "gettcpok:0"; 1502 binds
// and the service starts. A failed port therefore leaves the service stopped but still open to
// commands.
TEST_F(AdminCommandTest, APortSearchFindsTheFirstPortThatBinds) {
    harness.TakePort(1500);
    harness.TakePort(1501);
    EXPECT_EQ(Run("setport:1500"), (Messages{"stop", "gettcpok:0"}));
    EXPECT_EQ(Run("setport:1501"), (Messages{"gettcpok:0"}));
    EXPECT_EQ(Run("setport:1502"), (Messages{"gettcpok:1", "start"}));
    EXPECT_EQ(Run("getport"), Messages{"getport:1502"});
}

TEST_F(AdminCommandTest, SetFileInModeZeroNeedsAnExistingFolder) {
    // at() throws when there is no reply, where an index would be undefined.
    const std::string before = Run("getfile").at(0);
    const std::string missing = (harness.Root() / "no-such-folder" / "team.vtp").string();
    // The refusal must also leave the old location in force, which the next query checks.
    EXPECT_EQ(Run("setfile:" + missing), Messages{"setfile:nofile"});
    EXPECT_EQ(Run("getfile").at(0), before);

    // The test does not create team.vtp: its folder is enough.
    const std::string present = (harness.Root() / "team.vtp").string();
    EXPECT_EQ(Run("setfile:" + present), (Messages{"getfilestats:0;", "setfile:OK"}));
    EXPECT_EQ(Run("getfile"), Messages{"getfile:" + present});
}

TEST_F(AdminCommandTest, SetFileInModesOneAndTwoTakesAnyPath) {
    for (const char* mode : {"1", "2"}) {
        SCOPED_TRACE(mode);
        test::ServiceHarness fresh;
        fresh.Start();
        // The mode has to be set first, since it decides whether the folder is checked when
        // "setfile:" arrives.
        fresh.Run(std::string("setfilemode:") + mode);
        const std::string missing = (fresh.Root() / "no-such-folder" / "team.vtp").string();
        EXPECT_EQ(fresh.Run("setfile:" + missing), (Messages{"getfilestats:0;", "setfile:OK"}));
        EXPECT_EQ(fresh.Run("getfile"), Messages{"getfile:" + missing});
    }
}

// These commands throw instead of falling back. The query after each one shows that the check
// comes before the change, so the old value survives.
TEST_F(AdminCommandTest, OutOfRangeModesAndBadBlockFlagsThrow) {
    struct Case {
        const char* message;
        const char* query;
        const char* unchanged;
    } cases[] = {
        {"setfilemode:3", "getfilemode", "getfilemode:0"},
        {"setfilemode:-1", "getfilemode", "getfilemode:0"},
        {"sameusers:3", "getsameusers", "getsameusers:2"},
        {"sameusers:-1", "getsameusers", "getsameusers:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_THROW(Run(c.message), std::out_of_range);
        EXPECT_EQ(Run(c.query), Messages{c.unchanged});
    }
    harness.AddClient("WG", "PC1", "anna", false);
    EXPECT_THROW(Run("block:WG\\PC1\\anna;maybe"), std::invalid_argument);
    // An empty flag after the semicolon is an error, while leaving out the semicolon altogether
    // means "block".
    EXPECT_THROW(Run("block:WG\\PC1\\anna;"), std::invalid_argument);
    EXPECT_EQ(Run("cllist").size(), 2u) << "the record and its file notice";
    EXPECT_FALSE(harness.LogHas("Blocking client"));
}

// In a "cladd:" record the second and third fields are the write and config rights, the ninth
// tells whether the client is connected and the tenth whether it is blocked. A blocked client is
// listed after the others, with no address or version and without a "clfile:" notice.
TEST_F(AdminCommandTest, ClientListSendsEntriesThenBlockedIds) {
    harness.AddClient("WG", "PC1", "anna", true);
    harness.AddClient("WG", "PC2", "bert", false);
    harness.AddClient("WG", "PC3", "carl", false);
    Run("block:WG\\PC3\\carl");
    EXPECT_EQ(Run("cllist"),
              (Messages{"cladd:10.0.0.1;1;1;WG\\PC1\\anna;;8.0.20;;;1;0;", "clfile:WG\\PC1\\anna;0",
                        "cladd:10.0.0.1;1;1;WG\\PC2\\bert;;8.0.20;;;0;0;", "clfile:WG\\PC2\\bert;0",
                        "cladd:;1;1;WG\\PC3\\carl;;;;;0;1;"}));
    // Only connected clients count: anna is, bert is not, and carl is blocked.
    EXPECT_EQ(Run("clcount"), Messages{"clcount:1"});
}

// The steps share one service and build on each other, so their order matters: the ID must still
// be unblocked in the second step and blocked by the third before the fourth can release it.
TEST_F(AdminCommandTest, BlockAndUnblock) {
    harness.AddClient("WG", "PC1", "anna", false);
    const ReplyCase steps[] = {
        {"unknown ID", {}, "block:WG\\PC9\\nobody", {}},
        {"unblock an ID that is not blocked", {}, "block:WG\\PC1\\anna;0", {}},
        {"block with the flag in capitals",
         {},
         "block:WG\\PC1\\anna;TRUE",
         {"cladd:;1;1;WG\\PC1\\anna;;;;;0;1;"}},
        {"unblock with a word",
         {},
         "block:WG\\PC1\\anna;false",
         {"cladd:;1;1;WG\\PC1\\anna;;;;;0;0;"}},
        {"block without a flag", {}, "block:WG\\PC1\\anna", {"cladd:;1;1;WG\\PC1\\anna;;;;;0;1;"}},
    };
    for (const ReplyCase& step : steps) {
        SCOPED_TRACE(step.what);
        // Only a real change sends a record; its tenth field is 1 after blocking and 0 after
        // unblocking.
        EXPECT_EQ(Run(step.message), step.expected);
    }
    // An unknown ID gets no reply, so the log is the only trace of it.
    EXPECT_TRUE(harness.LogHas("Client not found: WG\\PC9\\nobody"));
}

TEST_F(AdminCommandTest, ANewSameUsersRuleEmptiesTheBlockListAndTheSameRuleDoesNothing) {
    harness.AddClient("WG", "PC1", "anna", false);
    Run("block:WG\\PC1\\anna");
    // 2 is the rule already in force, so there must be no restart and the block list must stay.
    EXPECT_EQ(Run("sameusers:2"), Messages{});
    EXPECT_EQ(Run("cllist"), Messages{"cladd:;1;1;WG\\PC1\\anna;;;;;0;1;"});

    // Changing the rule restarts the service. The blocked entry is then gone altogether; it does
    // not return as an ordinary client.
    EXPECT_EQ(Run("sameusers:0"), (Messages{"stop", "gettcpok:1", "start"}));
    EXPECT_EQ(Run("cllist"), Messages{});
    EXPECT_EQ(Run("getsameusers"), Messages{"getsameusers:0"});
}

// "setwrite:" for an ID that is not known must not create a client, so the list still holds anna
// alone. The later steps give back one right at a time, which shows that the write and config
// fields change independently.
TEST_F(AdminCommandTest, RightsChangeForKnownIdsOnly) {
    harness.AddClient("WG", "PC1", "anna", false);
    RunAll({"removewrite:WG\\PC1\\anna", "removeconfig:WG\\PC1\\anna", "setwrite:WG\\PC9\\x"});
    EXPECT_EQ(Run("cllist"), (Messages{"cladd:10.0.0.1;0;0;WG\\PC1\\anna;;8.0.20;;;0;0;",
                                       "clfile:WG\\PC1\\anna;0"}));
    RunAll({"setwrite:WG\\PC1\\anna"});
    EXPECT_EQ(Run("cllist"), (Messages{"cladd:10.0.0.1;1;0;WG\\PC1\\anna;;8.0.20;;;0;0;",
                                       "clfile:WG\\PC1\\anna;0"}));
    RunAll({"setconfig:WG\\PC1\\anna"});
    EXPECT_EQ(Run("cllist"), (Messages{"cladd:10.0.0.1;1;1;WG\\PC1\\anna;;8.0.20;;;0;0;",
                                       "clfile:WG\\PC1\\anna;0"}));
}

// Neither command replies, so the result can only be seen in the list: anna is connected and
// stays, bert is not and goes.
TEST_F(AdminCommandTest, DelIdRemovesOnlyClientsThatAreNotConnected) {
    harness.AddClient("WG", "PC1", "anna", true);
    harness.AddClient("WG", "PC2", "bert", false);
    EXPECT_EQ(Run("delid:WG\\PC1\\anna"), Messages{});
    EXPECT_EQ(Run("delid:WG\\PC2\\bert"), Messages{});
    EXPECT_EQ(Run("cllist"), (Messages{"cladd:10.0.0.1;1;1;WG\\PC1\\anna;;8.0.20;;;1;0;",
                                       "clfile:WG\\PC1\\anna;0"}));
}

// If the file were read before it was written, values held only in memory would be lost. Both
// settings must therefore come through the reload, and the file must hold the new count.
TEST_F(AdminCommandTest, ReloadSettingsSavesBeforeItLoads) {
    RunAll({"setbackupcount:3", "setlogsize:64", "reloadsettings"});
    EXPECT_NE(ConfigText().find("BackupCount=3"), std::string::npos);
    EXPECT_EQ(Run("getbackupcount"), Messages{"getbackupcount:3"});
    EXPECT_EQ(Run("getlogsize"), Messages{"getlogsize:64"});
}

TEST_F(AdminCommandTest, TextSettingsWithControlCharactersAreRefusedAndLogged) {
    const std::string folder = harness.Root().string();
    const std::string before = Run("getfile").at(0);
    // A known password makes it visible that the refused ones changed nothing.
    RunAll({"setpass:secret"});
    // The null character needs the explicit length; built from a plain literal, the string would
    // be empty.
    const Messages controls = {std::string("\0", 1), "\x01", "\t", "\r", "\n", "\x7F"};
    for (const std::string& bad : controls) {
        SCOPED_TRACE(testing::PrintToString(bad));
        // The folder exists and mode 0 would accept it, so the refusal comes from the control
        // character. The reply is the same as for a missing folder.
        EXPECT_EQ(Run("setfile:" + folder + "/team" + bad + ".vtp"), Messages{"setfile:nofile"});
        EXPECT_EQ(Run("getfile").at(0), before);
        // Unlike "setfile:", a refused password gets no reply and only a log line.
        EXPECT_EQ(Run("setpass:new" + bad), Messages{});
        EXPECT_EQ(Run("getpass"), Messages{"getpass:secret"});
    }
    EXPECT_TRUE(
        harness.LogHas("Phrase file location not changed: the new one holds a control character"));
    EXPECT_TRUE(harness.LogHas("Password not changed: the new one holds a control character"));
}

TEST_F(AdminCommandTest, DamagedListsAreReportedUntilTheyAreAcknowledged) {
    EXPECT_EQ(Run("getdamagedlists"), Messages{"getdamagedlists:"});
    // With nothing to acknowledge the answer is "none" and no fresh list is sent.
    EXPECT_EQ(Run("ackdamagedlists"), Messages{"ackdamagedlists:none"});

    // The damaged file has to be in place before the service starts, so the fixture's running
    // service cannot be used.
    test::ServiceHarness damaged;
    std::filesystem::create_directories(damaged.DataDir());
    // The byte 0xFF cannot occur in UTF-8 text, which makes the line unreadable. Binary mode
    // writes the bytes exactly as given.
    std::ofstream(damaged.DataDir() / "block.txt", std::ios::binary) << "WG\\PC\\c\xFFrl\r\n";
    damaged.Start();
    EXPECT_EQ(damaged.Run("getdamagedlists"), Messages{"getdamagedlists:block.txt"});
    // The emptied list comes first and the confirmation after it.
    EXPECT_EQ(damaged.Run("ackdamagedlists"), (Messages{"getdamagedlists:", "ackdamagedlists:OK"}));
    EXPECT_EQ(damaged.Run("getdamagedlists"), Messages{"getdamagedlists:"});
    EXPECT_TRUE(damaged.LogHas("Damage of the client lists acknowledged (block.txt)"));
}

}  // namespace
}  // namespace vnt
