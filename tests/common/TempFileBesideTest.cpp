// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "common/TempFileBeside.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

namespace fs = std::filesystem;

// Creates temporary files beside a target, fills them through their descriptor and checks what is
// left in the folder. A TempFileBeside either replaces the target through PutInPlace or is removed
// when it goes out of scope. RemoveStaleTempFiles clears what earlier processes left behind,
// recognising such files by name and by the missing lock. The name carries the target, the kind,
// the process id and a counter, and the tests rely on that pattern. WriteBytes and ReadBytes reach
// the files by path, independent of the class.
void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TempFileBesideTest, IsNamedAfterItsTargetAndPutInPlaceWhole) {
    test::TempFolder folder;
    const fs::path target = folder / "phrases.vtp";
    WriteBytes(target, "old");
    // Declared outside the block so that the path can still be checked after the object is gone.
    fs::path tempPath;
    {
        TempFileBeside temp(target, "upload");
        tempPath = temp.Path();
        EXPECT_EQ(tempPath.parent_path(), folder.Path());
        // The counter follows this prefix and is left open, because it depends on how many
        // temporary files the process has made before.
        const std::string prefix = ".phrases.vtp.upload-" + std::to_string(::getpid()) + "-";
        EXPECT_TRUE(tempPath.filename().string().starts_with(prefix)) << tempPath;
        ASSERT_EQ(::write(temp.Fd(), "new", 3), 3);
        // The new bytes are in the temporary file only, so a reader of the target sees the
        // complete old content until PutInPlace.
        EXPECT_EQ(ReadBytes(target), "old");
        temp.PutInPlace(target);
    }
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_FALSE(fs::exists(tempPath));
}

TEST(TempFileBesideTest, ATempFileNeverPutInPlaceIsRemoved) {
    test::TempFolder folder;
    fs::path tempPath;
    {
        TempFileBeside temp(folder / "phrases.vtp", "upload");
        tempPath = temp.Path();
        EXPECT_TRUE(fs::exists(tempPath));
    }
    EXPECT_FALSE(fs::exists(tempPath));
    // Removing the temporary file must not leave an empty target behind either.
    EXPECT_FALSE(fs::exists(folder / "phrases.vtp"));
}

// Only unlocked files of the kind and target are taken: anything else in the folder, and a
// temporary file that a running writer holds, stay.
TEST(TempFileBesideTest, RemovesOnlyStaleFilesOfItsOwnPattern) {
    test::TempFolder folder;
    const std::vector<std::string> stale = {".phrases.vtp.upload-17-0",
                                            ".phrases.vtp.upload-4194304-12"};
    const std::vector<std::string> kept = {
        "phrases.vtp",
        ".phrases.vtp.upload-17",         // no counter
        ".phrases.vtp.upload-17-x",       // counter not a number
        ".phrases.vtp.upload--0",         // no process id
        "phrases.vtp.upload-17-0",        // not hidden
        ".other.vtp.upload-17-0",         // another target
        ".phrases.vtp.partial-17-0",      // another kind
        ".phrases.vtp.upload-17-0.keep",  // something after the counter
        ".phrases.vtp.tmp-17-5-0",        // a settings file's temporary file
    };
    for (const auto& name : stale) WriteBytes(folder / name, "x");
    for (const auto& name : kept) WriteBytes(folder / name, "x");
    // The name fits the pattern completely, so only the file type keeps it.
    fs::create_directory(folder / ".phrases.vtp.upload-18-0");  // a folder is never removed
    // Its name fits as well. The object lives to the end of the test and so holds its lock during
    // the cleanup.
    TempFileBeside busy(folder / "phrases.vtp", "upload");

    // The callback gets the target's name taken out of the file name, "phrases.vtp" without the
    // leading dot, and decides whether that target belongs to the caller.
    const auto removed = RemoveStaleTempFiles(
        folder.Path(), "upload", [](std::string_view target) { return target == "phrases.vtp"; });

    std::vector<std::string> removedNames;
    for (const auto& path : removed) removedNames.push_back(path.filename().string());
    // A folder is listed in no fixed order. The expected names are already sorted, since "17"
    // comes before "4194304" as text.
    std::sort(removedNames.begin(), removedNames.end());
    EXPECT_EQ(removedNames, stale);
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::is_directory(folder / ".phrases.vtp.upload-18-0"));
    EXPECT_TRUE(fs::exists(busy.Path()));
}

TEST(TempFileBesideTest, ANameLeftByAnEarlierProcessWithTheSameIdIsNotReused) {
    test::TempFolder folder;
    const fs::path target = folder / "t.vtp";
    // Takes the digits after the last dash, so a name ending in "-17-4" gives 4.
    const auto counterOf = [](const fs::path& temp) {
        const std::string name = temp.filename().string();
        return std::stoi(name.substr(name.rfind('-') + 1));
    };
    // This temporary object is destroyed at the end of the statement and its file goes with it,
    // but the counter moves on, so the next name would use one more.
    const int next = counterOf(TempFileBeside(target, "upload").Path()) + 1;
    const std::string prefix = ".t.vtp.upload-" + std::to_string(::getpid()) + "-";
    // Occupies the next three names. With a counter of 4 before, 5, 6 and 7 are taken and the new
    // file must get 8.
    for (int i = next; i < next + 3; ++i) WriteBytes(folder / (prefix + std::to_string(i)), "old");
    TempFileBeside temp(target, "upload");
    EXPECT_EQ(counterOf(temp.Path()), next + 3);
    // An empty file shows that it was newly created and not opened over one holding "old".
    EXPECT_EQ(ReadBytes(temp.Path()), "");
}

}  // namespace
}  // namespace vnt
