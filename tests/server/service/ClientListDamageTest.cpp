// SPDX-License-Identifier: GPL-3.0-or-later
// The state of damaged client lists: what its marker file keeps across restarts, and what an
// acknowledgement ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server/service/ClientListDamage.h"
#include "tests/support/TempFolder.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Takes ClientListDamage through its life in real folders: Load at the start, Note when a list is
// found damaged, Acknowledge to end the state. The names are held in memory and in a marker file,
// one per line, so a second object loading the same folder stands for the next run. The tests look
// at both places, also when the marker cannot be read, written or removed.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ClientListDamageTest, NotedDamageIsKeptInItsMarkerUntilItIsAcknowledged) {
    TempFolder folder;
    ClientListDamage damage;
    EXPECT_FALSE(damage.Load(folder.Path()));
    EXPECT_FALSE(damage.Active());
    EXPECT_TRUE(damage.Note(folder.Path(), "clients.txt"));
    // Returns true only for a name not noted before; the marker text below shows that the repeat
    // added no second line.
    EXPECT_FALSE(damage.Note(folder.Path(), "clients.txt")) << "noted once";
    EXPECT_TRUE(damage.Note(folder.Path(), "block.txt"));
    EXPECT_TRUE(damage.Active());
    EXPECT_EQ(ReadText(folder / ClientListDamage::kMarkerName), "clients.txt\nblock.txt\n");
    EXPECT_EQ(fs::status(folder / ClientListDamage::kMarkerName).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A new object starts without names, so all it reports after Load came from the marker.
    ClientListDamage nextRun;
    EXPECT_TRUE(nextRun.Load(folder.Path()));
    EXPECT_TRUE(nextRun.Active());
    EXPECT_EQ(nextRun.Files(), (Names{"clients.txt", "block.txt"}));
    EXPECT_EQ(JoinDamagedLists(nextRun.Files()), "clients.txt,block.txt");

    EXPECT_EQ(nextRun.Acknowledge(folder.Path()), (Names{"clients.txt", "block.txt"}));
    EXPECT_FALSE(nextRun.Active());
    EXPECT_FALSE(fs::exists(folder / ClientListDamage::kMarkerName));
    EXPECT_EQ(nextRun.Acknowledge(folder.Path()), Names{}) << "nothing left to acknowledge";
    EXPECT_FALSE(ClientListDamage().Load(folder.Path()));
}

TEST(ClientListDamageTest, AMarkerWithoutNamesOrThatCannotBeReadCountsForBothLists) {
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable);
        TempFolder folder;
        const fs::path marker = folder / ClientListDamage::kMarkerName;
        // White space yields no name, yet the marker's existence still means damage, so both lists
        // are assumed to be affected.
        std::ofstream(marker, std::ios::binary) << " \r\n";
        if (!readable) {
            // A directory cannot be read as a file even by root, whom missing read permission
            // would not stop.
            fs::remove(marker);
            fs::create_directory(marker);  // exists, but reading it fails
        }
        ClientListDamage damage;
        EXPECT_TRUE(damage.Load(folder.Path()));
        EXPECT_EQ(damage.Files(), (Names{"clients.txt", "block.txt"}));
    }
}

TEST(ClientListDamageTest, AMarkerThatCannotBeWrittenOrRemovedKeepsTheStateInForce) {
    TempFolder folder;
    // A directory with something in it can neither be replaced by a file nor removed by a plain
    // remove, so writing and acknowledging both fail.
    fs::create_directories(folder / ClientListDamage::kMarkerName / "in-the-way");
    ClientListDamage damage;
    EXPECT_THROW(damage.Note(folder.Path(), "block.txt"), std::system_error);
    EXPECT_TRUE(damage.Active()) << "noted in memory all the same";
    EXPECT_THROW(damage.Acknowledge(folder.Path()), std::system_error);
    // Had the failed call cleared the state, memory would disagree with the marker still on disk.
    EXPECT_TRUE(damage.Active());
    EXPECT_EQ(damage.Files(), Names{"block.txt"});
}

}  // namespace
}  // namespace vnt::test
