// The client lists of the real vntserver after damage: a damaged line costs only itself, the
// damaged file is kept beside the rewritten one, and the lists are written for owner and group.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>

#include "client/admin/ClientRecord.h"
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

}  // namespace
}  // namespace vnt::test
