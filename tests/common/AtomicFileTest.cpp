// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file replacement: the old file survives every failure and no temporary file is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/AtomicFile.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

namespace fs = std::filesystem;

// Writes, replaces and reads files in a temporary folder made for each test, then looks at
// content, mode and the number of folder entries. The count is what reveals a forgotten temporary
// file, since such a file would add an entry. FileSizeLimit changes limits of the whole process
// while it lives, so it is kept in a narrow scope around the write that has to fail.
size_t EntriesIn(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// Makes writes beyond `limit` bytes fail with EFBIG, as a full disk would fail them.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // The default action of SIGXFSZ ends the process. Ignoring it lets the write return an
        // error that the code under test can report.
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // The hard limit stays as it was, because a process without privileges could not raise it
        // again in the destructor.
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit saved_{};
    sighandler_t oldHandler_;
};

TEST(AtomicFile, WritesANewFileAndReplacesAnOldOne) {
    test::TempFolder folder;
    const fs::path file = folder / "config.ini";
    // The length is given because the text holds a zero byte: 5 + 1 + 4 = 10. Without it the
    // string would stop after "first".
    WriteFileAtomically(file, std::string("first\0line", 10));
    EXPECT_EQ(ReadWholeFile(file), std::string("first\0line", 10));
    ::chmod(file.c_str(), 0640);
    WriteFileAtomically(file, "second");
    EXPECT_EQ(ReadWholeFile(file), "second");
    // The mode set on the old file has to carry over to its replacement.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(AtomicFile, ALinkIsReplacedAndLendsTheNewFileNoMode) {
    test::TempFolder folder;
    const fs::path open = folder / "open.txt";
    WriteFileAtomically(open, "others may write", FileSync::ToDisk, 0666);
    // Under this mask a default of 0666 becomes 0644, which differs from the 0666 of open.txt. A
    // mode taken through the link would therefore show.
    const mode_t savedMask = ::umask(022);
    for (const fs::path& target : {open, fs::path("/dev/null")}) {
        SCOPED_TRACE(target);
        const fs::path link = folder / "vantor-server.service";
        fs::create_symlink(target, link);
        WriteFileAtomically(link, "[Unit]\n");
        EXPECT_FALSE(fs::is_symlink(link));
        EXPECT_EQ(fs::status(link).permissions(), fs::perms(0644));
        // The name must be free again before the next round can create its link there.
        fs::remove(link);
    }
    ::umask(savedMask);
    EXPECT_EQ(ReadWholeFile(open), "others may write");
    EXPECT_EQ(fs::status(open).permissions(), fs::perms(0666));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(AtomicFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    test::TempFolder folder;
    const fs::path file = folder / "block.txt";
    WriteFileAtomically(file, "old content");
    try {
        // The limit ends with the try block, also when an exception leaves it, so the checks below
        // run under the normal limits.
        const FileSizeLimit limit(1024);
        WriteFileAtomically(file, std::string(8192, 'n'));
        ADD_FAILURE() << "the write beyond the size limit succeeded";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EFBIG);
    }
    EXPECT_EQ(ReadWholeFile(file), "old content");
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(AtomicFile, AFolderThatCannotHoldTheFileThrows) {
    test::TempFolder folder;
    const fs::path notAFolder = folder / "plain";
    WriteFileAtomically(notAFolder, "x");
    EXPECT_THROW(WriteFileAtomically(notAFolder / "config.ini", "y"), std::system_error);

    const fs::path aFolder = folder / "sub";
    fs::create_directory(aFolder);
    EXPECT_THROW(WriteFileAtomically(aFolder, "y"), std::system_error);  // rename over a folder
    EXPECT_TRUE(fs::is_directory(aFolder));
    // These are "plain" and "sub"; a third entry would be a leftover of one of the failed writes.
    EXPECT_EQ(EntriesIn(folder.Path()), 2u);
}

TEST(AtomicFile, ReadingAMissingFileThrowsWithTheReason) {
    test::TempFolder folder;
    try {
        ReadWholeFile(folder / "missing");
        ADD_FAILURE() << "no exception";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_THROW(ReadWholeFile(folder.Path()), std::system_error);
}

}  // namespace
}  // namespace vnt
