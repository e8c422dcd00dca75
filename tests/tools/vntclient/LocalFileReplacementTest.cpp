// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TempFolder.h"
#include "tools/vntclient/LocalFileReplacement.h"

namespace vnt::client {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends untranslated. A file that cannot be opened reads as an empty string,
// so an empty result does not prove that the file exists.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A temporary file left in the folder would raise this count above 1.
size_t EntryCount(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(LocalFileReplacementTest, ReplacesTheFileOnlyWhenCommitted) {
    test::TempFolder folder;
    const fs::path file = folder / "copy.vtp";
    std::ofstream(file, std::ios::binary) << "old";
    {
        // The inner scope destroys the copy before the folder is counted.
        LocalFileReplacement copy(file);
        copy.Write("new ");
        copy.Write("content");
        EXPECT_EQ(ReadBytes(file), "old");
        copy.Commit();
    }
    EXPECT_EQ(ReadBytes(file), "new content");
    EXPECT_EQ(EntryCount(folder.Path()), 1u);
}

TEST(LocalFileReplacementTest, DroppedCopiesLeaveNothingBehind) {
    test::TempFolder folder;
    const fs::path file = folder / "copy.vtp";
    std::ofstream(file, std::ios::binary) << "old";
    {
        // The scope ends without a Commit, so the destructor must drop the half-written text and
        // leave "old" in place.
        LocalFileReplacement copy(file);
        copy.Write("half");
    }
    { LocalFileReplacement unused(file); }
    EXPECT_EQ(ReadBytes(file), "old");
    EXPECT_EQ(EntryCount(folder.Path()), 1u);
}

TEST(LocalFileReplacementTest, AnEmptyDownloadMakesAnEmptyFile) {
    test::TempFolder folder;
    const fs::path file = folder / "new.vtp";
    LocalFileReplacement copy(file);
    // Nothing was written, yet Commit must still create the file.
    copy.Commit();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST(LocalFileReplacementTest, AMissingFolderIsAnError) {
    test::TempFolder folder;
    // Construction stands outside EXPECT_THROW: it must accept a missing folder, and the error
    // appears at the first Write.
    LocalFileReplacement copy(folder / "gone" / "copy.vtp");
    EXPECT_THROW(copy.Write("x"), std::system_error);
}

}  // namespace
}  // namespace vnt::client
