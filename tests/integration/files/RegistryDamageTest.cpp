// SPDX-License-Identifier: GPL-3.0-or-later
// The client lists of the real vntserver after damage: a damaged line costs only itself, the
// damaged file is kept beside the rewritten one, and the lists are written for owner and group.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>

#include "client/admin/ClientRecord.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ServerTraffic.h"
#include "tests/support/TempFolder.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

ServerOptions OnDataFolder(const TempFolder& data) {
    ServerOptions options;
    options.dataDir = data.Path();
    options.config = {{"Clients", "DefaultWriteAccess", "1"}};
    return options;
}

// The rights a registered workstation is told it has: CANWRITE and CANCONFIG.
std::pair<int, int> RightsOf(client::WorkstationClient& workstation) {
    return {workstation.Connection().Command("CANWRITE").code,
            workstation.Connection().Command("CANCONFIG").code};
}
const std::pair<int, int> kNoRights{221, 231};
const std::pair<int, int> kAllRights{220, 230};

ProgramResult Vntadmin(const ServerProcess& server, const std::vector<std::string>& command) {
    std::vector<std::string> arguments = {VNTADMIN_PATH, "--pipe", server.PipePath().string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return RunProgram(arguments);
}

// What the server reports to a manager that asks for the damaged lists.
std::string DamagedLists(const ServerProcess& server) {
    const std::string out = Vntadmin(server, {"raw", "getdamagedlists"}).out;
    const size_t reply = out.find("getdamagedlists:");
    if (reply == std::string::npos) return "(no reply)";
    return out.substr(reply + 16, out.find('\n', reply) - reply - 16);
}

size_t CountIn(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The kept copies of a client list: "<name>.damaged-<stamp>".
std::vector<fs::path> DamagedCopies(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(name + ".damaged-")) {
            copies.push_back(entry.path());
        }
    }
    return copies;
}

fs::perms Permissions(const fs::path& file) {
    return fs::status(file).permissions();
}

constexpr fs::perms kOwnerAndGroupRead =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;

// anna's write access was withdrawn; the damaged line before hers must not give it back.
const std::string kClientsWithDamage =
    "VantorKnownClients 1\n"
    "1\t1\tPC\tWG\n"
    "0\t0\tPC\tWG\tanna\n"
    "1\t0\tPC\tWG\tbob\n";

TEST(RegistryDamageTest, ADamagedLineInTheKnownClientsLeavesWithdrawnWriteAccessWithdrawn) {
    TempFolder data;
    WriteFile(data / "clients.txt", kClientsWithDamage);
    ServerProcess server(OnDataFolder(data));
    EXPECT_TRUE(server.WaitForLog("Skipped damaged line 2 of " + (data / "clients.txt").string()));

    auto anna = Registered(server, "anna");
    EXPECT_EQ(anna->TryFileMod().code, 221);
    EXPECT_EQ(anna->Connection().Command("UPDATEFILE").code, 235);
    auto bob = Registered(server, "bob");
    EXPECT_EQ(bob->TryFileMod().code, 200);

    AdminMonitor admin(server);
    admin.Send("cllist");
    std::vector<ClientRecord> listed;
    for (const std::string& message : admin.Received()) {
        if (message.starts_with("cladd:")) listed.push_back(ParseClientRecord(message.substr(6)));
    }
    const auto annaListed = std::find_if(listed.begin(), listed.end(),
                                         [](const auto& c) { return c.ID == IDOf("anna"); });
    ASSERT_NE(annaListed, listed.end());
    EXPECT_FALSE(annaListed->CanWrite);
    EXPECT_FALSE(annaListed->CanConfig);

    const auto copies = DamagedCopies(data.Path(), "clients.txt");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFile(copies[0]), kClientsWithDamage);

    // The save at the stop rewrites the list from the good lines; the copy stays as it was.
    anna.reset();
    bob.reset();
    EXPECT_EQ(server.Stop(), 0);
    const std::string saved = ReadFile(data / "clients.txt");
    EXPECT_EQ(saved,
              "VantorKnownClients 1\n"
              "0\t0\tPC\tWG\tanna\n"
              "1\t0\tPC\tWG\tbob\n");
    EXPECT_EQ(ReadFile(copies[0]), kClientsWithDamage);
}

TEST(RegistryDamageTest, ADamagedLineInTheBlockListLeavesTheOtherClientsBlocked) {
    TempFolder data;
    const std::string blocks = IDOf("carl") + "\r\n\xFF\xFE\x01\r\n" + IDOf("dave") + "\r\n";
    WriteFile(data / "block.txt", blocks);
    ServerProcess server(OnDataFolder(data));
    EXPECT_TRUE(server.WaitForLog("Skipped damaged line 2 of " + (data / "block.txt").string()));
    for (const std::string user : {"carl", "dave"}) {
        SCOPED_TRACE(user);
        auto workstation = Connect(server);
        ASSERT_EQ(workstation->Authenticate("").code, 242);
        EXPECT_EQ(workstation->Register({"8.1.0", "PC", "WG", user}).code, 255);
    }
    const auto copies = DamagedCopies(data.Path(), "block.txt");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFile(copies[0]), blocks);
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_EQ(ReadFile(data / "block.txt"), IDOf("carl") + "\r\n" + IDOf("dave") + "\r\n");
}

TEST(RegistryDamageTest, ClientListsAreWrittenForOwnerAndGroupUnderAPermissiveUmask) {
    TempFolder data;
    const mode_t saved = ::umask(0);
    ServerProcess server(OnDataFolder(data));
    ::umask(saved);
    auto anna = Registered(server, "anna");
    AdminMonitor admin(server);
    admin.Send("block:" + IDOf("anna"));
    EXPECT_EQ(server.Stop(), 0);
    for (const char* name : {"clients.txt", "block.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(data / name));
        EXPECT_EQ(Permissions(data / name), kOwnerAndGroupRead);
    }
    EXPECT_EQ(ReadFile(data / "block.txt"), IDOf("anna") + "\r\n");
}

// anna's own line lost one byte: her withdrawn rights must not come back as the defaults, not
// even after the save has rewritten the list without her line, until an administrator says so.
TEST(RegistryDamageTest, AClientWhoseLineWasDamagedGetsNoRightsUntilTheDamageIsAcknowledged) {
    TempFolder data;
    const std::string clients =
        "VantorKnownClients 1\n"
        "0\t\xFF\tPC\tWG\tanna\n"
        "1\t1\tPC\tWG\tbob\n";
    WriteFile(data / "clients.txt", clients);
    ServerOptions options = OnDataFolder(data);
    options.config.push_back({"Clients", "DefaultConfigAccess", "1"});
    {
        ServerProcess first(options);
        EXPECT_EQ(DamagedLists(first), "clients.txt");
        auto bob = Registered(first, "bob");
        EXPECT_EQ(RightsOf(*bob), kAllRights);
        bob.reset();
        EXPECT_EQ(first.Stop(), 0);
    }
    ASSERT_EQ(ReadFile(data / "clients.txt").find("anna"), std::string::npos)
        << "the save rewrote the list from its good lines";

    ServerProcess second(options);
    EXPECT_EQ(DamagedLists(second), "clients.txt");
    auto anna = Registered(second, "anna");
    EXPECT_EQ(RightsOf(*anna), kNoRights);
    EXPECT_EQ(anna->TryFileMod().code, 221);
    EXPECT_EQ(CountIn(second.ReadLog(), "Client lists damaged (clients.txt)"), 1u);

    const ProgramResult acknowledged = Vntadmin(second, {"acknowledge-damage"});
    EXPECT_EQ(acknowledged.exitCode, 0) << acknowledged.err;
    EXPECT_EQ(acknowledged.out,
              "damage of clients.txt acknowledged: new clients get the default rights again\n");
    EXPECT_EQ(DamagedLists(second), "");
    auto carl = Registered(second, "carl");
    EXPECT_EQ(RightsOf(*carl), kAllRights);
    EXPECT_EQ(RightsOf(*anna), kNoRights) << "rights are granted by the administrator";
    EXPECT_EQ(Vntadmin(second, {"acknowledge-damage"}).out,
              "no damaged client list to acknowledge\n");
    ASSERT_EQ(DamagedCopies(data.Path(), "clients.txt").size(), 1u);
    EXPECT_EQ(ReadFile(DamagedCopies(data.Path(), "clients.txt")[0]), clients);
}

// One changed byte of carl's line in the block list: carl is no longer known to be blocked,
// so he may register, but with no rights at all.
TEST(RegistryDamageTest, AClientWhoseBlockWasDamagedRegistersWithoutRights) {
    TempFolder data;
    WriteFile(data / "block.txt", "WG\\PC\\c\x80rl\r\n" + IDOf("dave") + "\r\n");
    ServerOptions options = OnDataFolder(data);
    options.config.push_back({"Clients", "DefaultConfigAccess", "1"});
    ServerProcess server(options);
    auto carl = Registered(server, "carl");
    EXPECT_EQ(RightsOf(*carl), kNoRights);
    EXPECT_EQ(DamagedLists(server), "block.txt");
    const ProgramResult status = Vntadmin(server, {"status"});
    EXPECT_NE(status.out.find("Damaged lists:    block.txt"), std::string::npos) << status.out;
}

// dave and erin are blocked, and the block list lost a line: a client the administrator unblocks
// comes back as a new one, under the same rule as a registration (no rights while the damage
// lasts, the default rights once it is acknowledged).
TEST(RegistryDamageTest, AClientUnblockedWhileTheListsAreDamagedGetsNoRights) {
    TempFolder data;
    WriteFile(data / "block.txt", IDOf("dave") + "\r\n\xFF\xFE\x01\r\n" + IDOf("erin") + "\r\n");
    ServerOptions options = OnDataFolder(data);
    options.config.push_back({"Clients", "DefaultConfigAccess", "1"});
    ServerProcess server(options);
    ASSERT_EQ(DamagedLists(server), "block.txt");
    const struct Case {
        const char* user;
        bool acknowledgedBefore;
        std::pair<int, int> rights;
    } cases[] = {{"dave", false, kNoRights}, {"erin", true, kAllRights}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        if (c.acknowledgedBefore) {
            ASSERT_EQ(Vntadmin(server, {"acknowledge-damage"}).exitCode, 0);
        }
        const ProgramResult unblocked = Vntadmin(server, {"unblock", IDOf(c.user)});
        ASSERT_EQ(unblocked.exitCode, 0) << unblocked.err;
        auto workstation = Registered(server, c.user);
        EXPECT_EQ(RightsOf(*workstation), c.rights);
    }
}

}  // namespace
}  // namespace vnt::test
