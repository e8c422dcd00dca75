// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>

#include "server/service/DamagedFileCopy.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks that KeepDamagedCopy puts a copy beside the file under a name stamped with local time,
// and that it prunes older copies of the same file. Names lists the folder, sorted because
// directory iteration has no fixed order. LocalTime builds the time passed in, so the expected
// stamps depend neither on the time zone nor on the moment of the run.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute,
                                                int second) {
    std::tm local{};
    // tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Leaves daylight saving to mktime, so that the clock time given here is the one that shows in
    // the stamp.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

TEST(DamagedFileCopyTest, KeepsTheContentUnderAStampedName) {
    test::TempFolder folder;
    const fs::path file = folder / "clients.txt";
    std::ofstream(file) << "damaged";
    const fs::path copy = KeepDamagedCopy(file, LocalTime(2026, 3, 4, 5, 6, 7));
    EXPECT_EQ(copy, folder / "clients.txt.damaged-20260304-050607");
    std::ofstream(file) << "rewritten";  // the next save writes a new file under the old name
    // Would read "rewritten" if the copy still shared its data with the file.
    EXPECT_EQ(test::ReadFile(copy), "damaged");
}

TEST(DamagedFileCopyTest, KeepsAtMostFiveCopiesPerFileDroppingTheOldest) {
    test::TempFolder folder;
    const fs::path file = folder / "block.txt";
    std::ofstream(file) << "x";
    // Neither neighbour may be pruned or counted among the five: one is a copy of another file,
    // the other has the right prefix but no time stamp.
    std::ofstream(folder / "clients.txt.damaged-20200101-000000") << "other file";
    std::ofstream(folder / "block.txt.damaged-notes") << "not a copy";
    // Seven copies a second apart cross the year's end: five stamps from 235955 to 235959, then
    // 20270101-000000 and 20270101-000001. The two oldest, 235955 and 235956, are dropped, which
    // shows that age is judged by date and time together.
    const auto start = LocalTime(2026, 12, 31, 23, 59, 55);
    for (int i = 0; i < 7; ++i) KeepDamagedCopy(file, start + std::chrono::seconds(i));
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{
                                        "block.txt",
                                        "block.txt.damaged-20261231-235957",
                                        "block.txt.damaged-20261231-235958",
                                        "block.txt.damaged-20261231-235959",
                                        "block.txt.damaged-20270101-000000",
                                        "block.txt.damaged-20270101-000001",
                                        "block.txt.damaged-notes",
                                        "clients.txt.damaged-20200101-000000",
                                    }));
}

TEST(DamagedFileCopyTest, AFileThatCannotBeKeptIsReported) {
    test::TempFolder folder;
    // A failure is thrown, so a caller cannot go on believing that a copy exists.
    EXPECT_THROW(KeepDamagedCopy(folder / "absent.txt", std::chrono::system_clock::now()),
                 fs::filesystem_error);
}

}  // namespace
}  // namespace vnt
