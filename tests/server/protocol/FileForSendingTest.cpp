// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "server/protocol/FileForSending.h"
#include "tests/support/TempFolder.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

// Reads from the start whatever the descriptor's position, because pread takes its offset, here
// the number of bytes got so far. The loop ends on 0 at the end of the file and on -1 after an
// error, so a failed read shows only as content that is too short.
std::string ReadAll(int fd) {
    std::string content;
    char buffer[4096];
    ssize_t got;
    while ((got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(content.size()))) > 0) {
        content.append(buffer, static_cast<size_t>(got));
    }
    return content;
}

TEST(FileForSendingTest, OpensTheFileWithItsLength) {
    TempFolder folder;
    const fs::path file = folder / "phrases.vtp";
    // The length 7 keeps the NUL and what follows; the bare literal would end after "abc". The
    // unnamed stream closes at the end of the statement, so all bytes are written before Open.
    std::ofstream(file, std::ios::binary) << std::string("abc\0def", 7);
    const FileForSending opened = FileForSending::Open(file);
    EXPECT_EQ(opened.Length(), 7);
    EXPECT_EQ(ReadAll(opened.Descriptor()), std::string("abc\0def", 7));
}

TEST(FileForSendingTest, AMissingFileIsCreatedEmpty) {
    TempFolder folder;
    const fs::path file = folder / "phrases.vtp";
    // Nothing has written the file yet, so Open itself must create it.
    const FileForSending opened = FileForSending::Open(file);
    EXPECT_EQ(opened.Length(), 0);
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(FileForSendingTest, KeepsSendingTheOldContentAfterTheFileIsReplaced) {
    TempFolder folder;
    const fs::path file = folder / "phrases.vtp";
    std::ofstream(file, std::ios::binary) << "old";
    const FileForSending opened = FileForSending::Open(file);
    std::ofstream(folder / "new", std::ios::binary) << "brand new";
    // rename puts another file under the name, while the open descriptor still refers to the first
    // one.
    fs::rename(folder / "new", file);
    EXPECT_EQ(ReadAll(opened.Descriptor()), "old");
}

TEST(FileForSendingTest, RefusesWhatCannotBeSent) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> prepare;
    };
    const Case cases[] = {
        {"folder missing", [](const fs::path& f) { return f / "gone" / "phrases.vtp"; }},
        {"a folder", [](const fs::path& f) { return f; }},
        {"a FIFO",
         [](const fs::path& f) {
             ::mkfifo((f / "fifo.vtp").c_str(), 0644);
             // No writer ever opens this FIFO, so a blocking read-only open would hang here
             // instead of throwing.
             return f / "fifo.vtp";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        EXPECT_THROW(FileForSending::Open(c.prepare(folder.Path())), std::system_error);
    }
}

TEST(FileForSendingTest, RefusesFilesOfTwoGigabytesOrMore) {
    TempFolder folder;
    const fs::path file = folder / "huge.vtp";
    std::ofstream(file, std::ios::binary) << "";
    // 2147483648 is 2^31, one more than a signed 32-bit length can hold; the second size,
    // 2147483647, is the largest that must still open.
    fs::resize_file(file, 2147483648ull);  // sparse: takes no disk space
    EXPECT_THROW(FileForSending::Open(file), std::length_error);
    fs::resize_file(file, 2147483647ull);
    EXPECT_EQ(FileForSending::Open(file).Length(), 2147483647);
}

}  // namespace
}  // namespace vnt::test
