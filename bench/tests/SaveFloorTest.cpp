// SPDX-License-Identifier: GPL-3.0-or-later
// The disk floor a save is judged against: what it leaves on disk, what it reports, its options.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "bench/vntload/SaveFloor.h"
#include "tests/support/TempFolder.h"

namespace vntload {
namespace {

namespace fs = std::filesystem;

// Replace runs twice so that the second call meets an existing target, as a repeated save does. A
// single directory entry afterwards shows that no temporary file was left beside it.
TEST(SaveFloorTest, EachReplacementLeavesTheWholeContentAndNoPartialFile) {
    const vnt::test::TempFolder folder;
    fs::path target;
    {
        const SaveFloor floor(folder.Path(), "first version of the file\n");
        // The path is copied out because it is needed after floor is gone: the destructor has to
        // remove the target.
        target = floor.Target();
        EXPECT_GT(floor.Replace().count(), 0);
        EXPECT_GT(floor.Replace().count(), 0);
        EXPECT_EQ(vnt::test::ReadFile(target), "first version of the file\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()),
                  1);
    }
    EXPECT_FALSE(fs::exists(target));
}

TEST(SaveFloorTest, AFolderThatIsGoneIsAnError) {
    const vnt::test::TempFolder folder;
    // Constructing on a missing folder must succeed, since only the call to Replace is expected to
    // throw.
    const SaveFloor floor(folder / "missing", "x");
    EXPECT_THROW(floor.Replace(), std::system_error);
}

TEST(SaveFloorTest, ReportsEveryRoundInTheGeneratorsShape) {
    const vnt::test::TempFolder folder;
    SaveFloorOptions options;
    options.folder = folder.Path();
    options.size = 4096;
    options.rounds = 3;
    options.label = "floor-test";
    const std::string line = MeasureSaveFloor(options);
    // bytes is the total over all rounds, 3 * 4096 = 12288, and not the size of one file.
    for (const char* part : {"\"label\":\"floor-test\"", "\"workload\":\"floor\"", "\"requests\":3",
                             "\"bytes\":12288", "\"latency_us\":{\"p50\":"}) {
        EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
    }
    // Measuring must clean up after itself and leave the folder as empty as it was.
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST(SaveFloorOptionsTest, ReadsTheCommandLine) {
    const SaveFloorOptions options = SaveFloorOptions::Parse(
        {"--folder", "/var/tmp/x", "--size", "65536", "--rounds", "7", "--label", "floor-1"});
    EXPECT_EQ(options.folder, fs::path("/var/tmp/x"));
    EXPECT_EQ(options.size, 65536u);
    EXPECT_EQ(options.rounds, 7u);
    EXPECT_EQ(options.label, "floor-1");
    // Only the folder is required; the size defaults to 10 MiB.
    EXPECT_EQ(SaveFloorOptions::Parse({"--folder", "/f"}).size, 10u * 1024 * 1024);
    // In order: nothing given, no folder, zero rounds, a size with a unit suffix, an option
    // without its value and an unknown option.
    const std::vector<std::vector<std::string>> refused = {
        {},
        {"--size", "10"},
        {"--folder", "/f", "--rounds", "0"},
        {"--folder", "/f", "--size", "12k"},
        {"--folder", "/f", "--rounds"},
        {"--folder", "/f", "--fast", "1"},
    };
    for (const auto& arguments : refused) {
        EXPECT_THROW(SaveFloorOptions::Parse(arguments), std::invalid_argument)
            << testing::PrintToString(arguments);
    }
}

}  // namespace
}  // namespace vntload
