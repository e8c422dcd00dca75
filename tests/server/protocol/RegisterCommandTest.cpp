// SPDX-License-Identifier: GPL-3.0-or-later
// REGISTER through the processor: every refusal, the ID rules and what the manager is told.
#include <algorithm>

#include "common/Base64Text.h"
#include "common/PipeKey.h"
#include "common/TextScrambler.h"
#include "tests/server/protocol/ServiceFixture.h"

namespace vnt::test {
namespace {

// Sends REGISTER lines through the command processor and checks the reply, the close flag, the
// log, the registry entry and the messages queued for the manager. Each test calls StartService
// before anything else, because the service and the processor are created there and the
// configuration has to be on disk by then. ManagerMessages empties the queue it reads, so a
// comparison sees what was pushed since the last read. Tests about rate-limited log lines move
// clock_ by hand instead of waiting.
class RegisterCommandTest : public ServiceFixture {};

// REGISTER needs four parameters: version, computer, workgroup and user. With fewer the reply is
// 500 and the manager hears nothing. A version that is too old, such as 8.0.118, or is no number
// gets 236, and the manager receives an ncclient message with the address.
TEST_F(RegisterCommandTest, RefusalsCloseTheConnectionAndChangeNothing) {
    StartService();
    struct Case {
        std::string line;
        std::string reply;
        std::string logged;
        std::vector<std::string> pushed;
    };
    const Case cases[] = {
        {"REGISTER 8.1.0 PC WG",
         "500 Unknown Internal Error\r\n",
         "Not enough parmeters to register (192.0.2.10)",
         {}},
        {"REGISTER",
         "500 Unknown Internal Error\r\n",
         "Not enough parmeters to register (192.0.2.10)",
         {}},
        {"REGISTER 8.0.118 PC WG Anna",
         "236 Ok\r\n",
         "Client is not compatible with server (192.0.2.10)",
         {"ncclient:192.0.2.10"}},
        {"REGISTER 7.9.999 PC WG Anna",
         "236 Ok\r\n",
         "Client is not compatible with server (192.0.2.10)",
         {"ncclient:192.0.2.10"}},
        {"REGISTER newest PC WG Anna",
         "236 Ok\r\n",
         "Client is not compatible with server (192.0.2.10)",
         {"ncclient:192.0.2.10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TestClient client;
        const CommandResult result = Run(client, c.line);
        EXPECT_EQ(result.output, c.reply);
        EXPECT_TRUE(result.close);
        EXPECT_TRUE(Logged("TCP IN -> REGISTER (192.0.2.10)"));
        EXPECT_TRUE(Logged(c.logged));
        // The read also drains the queue, so the push of one case cannot turn up in the next,
        // although the cases share one service.
        EXPECT_EQ(ManagerMessages(), c.pushed);
        EXPECT_EQ(service_->Registry().Clients().Count(), 0);
    }
}

// 8.0.119 is the lowest version accepted here, one above the 8.0.118 refused in the test before.
// The names arrive with %20 for a blank and are stored decoded. The command gives the computer
// before the workgroup, but the ID puts the workgroup first.
TEST_F(RegisterCommandTest, AcceptsNewerVersionsAndReportsTheClient) {
    StartService();
    TestClient client("192.0.2.44");
    const CommandResult result = Run(client, "REGISTER 8.0.119 My%20PC Work%20Group Anna%20B");
    EXPECT_EQ(result.output, "232 Ok\r\n");
    EXPECT_FALSE(result.close);
    const std::string id = "Work Group\\My PC\\Anna B";
    const ClientEntry& entry = EntryOf(id);
    EXPECT_EQ(entry.Version, "8.0.119");
    EXPECT_EQ(entry.IP, "192.0.2.44");
    EXPECT_TRUE(entry.Connected);
    EXPECT_EQ(entry.Context, &client.connection);
    EXPECT_EQ(ManagerMessages(),
              std::vector<std::string>{"cladd:192.0.2.44;1;1;" + id + ";;8.0.119;;;1;0;"});
}

// The two defaults have opposite values, so a mix-up of the write and configuration rights would
// fail the test.
TEST_F(RegisterCommandTest, NewEntriesTakeTheDefaultRights) {
    StartService("[Clients]\r\nDefaultWriteAccess=0\r\nDefaultConfigAccess=1\r\n");
    TestClient client;
    ASSERT_EQ(Register(client, "anna"), "232 Ok\r\n");
    EXPECT_FALSE(EntryOf(IDOf("anna")).CanWrite);
    EXPECT_TRUE(EntryOf(IDOf("anna")).CanConfig);
}

// With SameUsers=0 the user name alone is the ID and its case does not count: "anna" from PC2 in
// OtherWG collides with the connected "Anna" from PC1 in WG.
TEST_F(RegisterCommandTest, SameIDWhileConnectedIsRefusedWith243) {
    StartService("[Clients]\r\nSameUsers=0\r\n");
    TestClient first("192.0.2.1"), second("192.0.2.2");
    ASSERT_EQ(Reply(first, "REGISTER 8.1.0 PC1 WG Anna"), "232 Ok\r\n");
    const CommandResult result = Run(second, "REGISTER 8.1.0 PC2 OtherWG anna");
    EXPECT_EQ(result.output, "243 Ok\r\n");
    EXPECT_TRUE(result.close);
    EXPECT_TRUE(
        Logged("Client (192.0.2.2) failed to register -> another user with the same "
               "name and workgroup is already connected"));
    EXPECT_EQ(EntryOf("Anna").CompName, "PC1");

    // Once the first connection is gone, its entry is taken over rather than a second one made:
    // the computer name changes to PC2, while the workgroup stays WG. The second client can try
    // again on the same object because close is just a flag in the result; nothing in the fixture
    // acts on it.
    processor_->OnDisconnect(first.session);
    EXPECT_EQ(Reply(second, "REGISTER 8.1.0 PC2 OtherWG anna"), "232 Ok\r\n");
    EXPECT_EQ(EntryOf("Anna").CompName, "PC2");
    EXPECT_EQ(EntryOf("Anna").WorkGroup, "WG");
}

TEST_F(RegisterCommandTest, BlockedIDsAreRefusedWith255AndCanBeUnblocked) {
    StartService();
    TestClient client("192.0.2.9");
    ASSERT_EQ(Register(client, "anna"), "232 Ok\r\n");
    service_->Registry().BlockClient(IDOf("anna"));
    EXPECT_EQ(service_->Registry().Clients().Count(), 0);
    EXPECT_EQ(Reply(client, "GETFILE"), "235 Ok\r\n");  // the connection stays, unregistered

    TestClient again("192.0.2.9");
    // The workgroup and user differ from the blocked ID in case alone, so the block has to ignore
    // case as well.
    const CommandResult result = Run(again, "REGISTER 8.1.0 PC-anna wg ANNA");
    EXPECT_EQ(result.output, "255 Ok\r\n");
    EXPECT_TRUE(result.close);
    EXPECT_TRUE(Logged("Client (192.0.2.9) is blocked"));

    // Unblocking puts the ID back among the known clients as a disconnected entry, which is why
    // EntryOf finds it before the client registers again.
    service_->Registry().UnBlockClient(IDOf("anna"));
    EXPECT_FALSE(EntryOf(IDOf("anna")).Connected);
    EXPECT_EQ(Register(again, "anna"), "232 Ok\r\n");
}

TEST_F(RegisterCommandTest, AFullRegistryRefusesNewIDsWithOneLogLineAMinute) {
    StartService();
    service_->Registry().Clients().SetMaxCount(1);
    TestClient anna;
    ASSERT_EQ(Register(anna, "anna"), "232 Ok\r\n");
    const std::string full =
        "The list of known clients is full, registration of a new client refused";
    struct Case {
        uint32_t tick;
        const char* user;
        const char* reply;
        size_t linesAfter;  // of the rate-limited kind
    };
    // The refusal at tick 1000 is logged at once with a count of 1. The one at 2000 is held back.
    // At 61000 exactly 60000 ms have passed since the first line, so a second line reports carl
    // and dora together as 2.
    const Case cases[] = {
        {1000, "bob", "500 Unknown Internal Error\r\n", 1},
        {2000, "carl", "500 Unknown Internal Error\r\n", 1},
        {61000, "dora", "500 Unknown Internal Error\r\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        clock_->tick = c.tick;
        TestClient newcomer;
        const CommandResult result =
            Run(newcomer, std::string("REGISTER 8.1.0 PC-") + c.user + " WG " + c.user);
        EXPECT_EQ(result.output, c.reply);
        EXPECT_TRUE(result.close);
        const std::vector<std::string> messages = LogMessages();
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [&](const std::string& m) { return m.starts_with(full); }),
                  static_cast<long>(c.linesAfter));
    }
    EXPECT_TRUE(Logged(full + " (1 time)"));
    EXPECT_TRUE(Logged(full + " (2 times)"));
    EXPECT_EQ(service_->Registry().Clients().Count(), 1);
    // A disconnected client keeps its entry, so anna still fills the single place. Her return
    // needs no new entry, and the limit therefore does not stop her.
    processor_->OnDisconnect(anna.session);
    TestClient annaAgain;
    EXPECT_EQ(Register(annaAgain, "anna"), "232 Ok\r\n") << "a known ID still registers";
}

// With a password set and PassMode=2, REGISTER is refused until the same session has given the
// password through PASS. The refusal is logged as a wrong password, though none was sent, and
// leaves no entry behind.
TEST_F(RegisterCommandTest, PasswordModesRequirePassBeforeRegister) {
    StartService("Password=pw\r\nPassMode=2\r\n");
    TestClient without("192.0.2.3");
    const CommandResult refused = Run(without, "REGISTER 8.1.0 PC WG Anna");
    EXPECT_EQ(refused.output, "500 Unknown Internal Error\r\n");
    EXPECT_TRUE(refused.close);
    EXPECT_TRUE(Logged("Wrong password (192.0.2.3)"));
    EXPECT_EQ(service_->Registry().Clients().Count(), 0);

    TestClient with;
    // The password is scrambled first and then turned into Base64. Any CR or LF in the encoded
    // text has to go, since the parameter must stay on one command line.
    std::string pass = Base64EncodeText(ScrambleText("pw", PipeKey()));
    std::erase(pass, '\r');
    std::erase(pass, '\n');
    ASSERT_EQ(Reply(with, "PASS " + pass), "200 Ok\r\n");
    EXPECT_EQ(Register(with, "anna"), "232 Ok\r\n");
}

TEST_F(RegisterCommandTest, NamesNoWorkstationSendsAreRefusedWith500AndOneLogLineAMinute) {
    StartService();
    const std::string refusedLine =
        "Registration refused: a computer, workgroup or user name that is too long or holds a "
        "control character, \";\" or \"\\\"";
    struct Case {
        std::string parameters;  // computer, workgroup, user
        bool accepted;
    };
    // The longest accepted names have 63 characters for computer and workgroup and 127 for the
    // user. The fifth case holds 42 + 1 + 85 = 128 characters once %20 is decoded, one too many.
    const Case cases[] = {
        {std::string(63, 'c') + " " + std::string(63, 'w') + " " + std::string(127, 'u'), true},
        {std::string(64, 'c') + " WG anna", false},
        {"PC " + std::string(64, 'w') + " anna", false},
        {"PC WG " + std::string(128, 'u'), false},
        {"PC WG " + std::string(42, 'u') + "%20" + std::string(85, 'u'), false},
        {"PC WG an;na", false},
        {"PC WG DOMAIN\\anna", false},
        {"PC WG an\x01na", false},
        {"PC WG an\tna", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        TestClient client;
        const CommandResult result = Run(client, "REGISTER 8.1.0 " + c.parameters);
        EXPECT_EQ(result.output, c.accepted ? "232 Ok\r\n" : "500 Unknown Internal Error\r\n");
        EXPECT_EQ(result.close, !c.accepted);
    }
    // Of the nine cases the first alone is accepted, so one entry exists.
    EXPECT_EQ(service_->Registry().Clients().Count(), 1);
    const std::vector<std::string> messages = LogMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), refusedLine + " (1 time)"), 1);
    // The first of the eight refusals was written at once as "(1 time)". The other seven came at
    // the same tick and are held until a minute has passed and FlushLogs writes them. A new
    // refused case above changes this count.
    clock_->tick += 60000;
    processor_->FlushLogs();
    EXPECT_TRUE(Logged(refusedLine + " (7 times)"));
}

TEST_F(RegisterCommandTest, WhileAClientListIsDamagedNewClientsGetNoRights) {
    // The service reads the list when it starts, so the damaged file must be in place before
    // StartService, and its folder has to be made here.
    std::filesystem::create_directories(temp_.Path() / "data");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the service opens it. The byte 0xFF cannot occur in UTF-8 and makes the last line
    // unreadable; the line for bob before it is still taken over.
    std::ofstream(temp_.Path() / "data" / "clients.txt", std::ios::binary)
        << "VantorKnownClients 1\n"
        << "1\t1\tPC-bob\tWG\tbob\n"
        << "0\t0\tPC-anna\tWG\tan\xFFna\n";
    StartService("[Clients]\r\nDefaultWriteAccess=1\r\nDefaultConfigAccess=1\r\n");
    EXPECT_TRUE(service_->Registry().Damage().Active());
    TestClient anna, bob;
    ASSERT_EQ(Register(anna, "anna"), "232 Ok\r\n");
    // Both defaults are 1, so the missing rights come from the active damage state and not from
    // the configuration.
    EXPECT_FALSE(EntryOf(IDOf("anna")).CanWrite);
    EXPECT_FALSE(EntryOf(IDOf("anna")).CanConfig);
    ASSERT_EQ(Register(bob, "bob"), "232 Ok\r\n");
    EXPECT_TRUE(EntryOf(IDOf("bob")).CanWrite) << "a client in the readable part keeps its rights";

    // Acknowledging ends the damage state: carl, who registers afterwards, gets the defaults
    // again, but entries made in the meantime are not raised.
    EXPECT_EQ(service_->Registry().Damage().Acknowledge(), "ackdamagedlists:OK");
    TestClient carl;
    ASSERT_EQ(Register(carl, "carl"), "232 Ok\r\n");
    EXPECT_TRUE(EntryOf(IDOf("carl")).CanWrite);
    EXPECT_TRUE(EntryOf(IDOf("carl")).CanConfig);
    EXPECT_FALSE(EntryOf(IDOf("anna")).CanWrite) << "what was given meanwhile stays";
}

}  // namespace
}  // namespace vnt::test
