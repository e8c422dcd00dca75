// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>

#include "common/TempFileBeside.h"
#include "server/service/LogFile.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// Exercises LogFile on a real log.txt. Replace writes the file anew, Append adds to it, and
// RemoveLeftovers clears temporary files of interrupted replacements. Append relies on an earlier
// Replace by the same object and refuses once the file on disk is no longer the one that object
// left. The number passed along with the text is its length in characters, which Chars totals.
class LogFileTest : public ::testing::Test {
  protected:
    test::TempFolder folder;
    fs::path path = folder.Path() / "log.txt";
    LogFile file{[this] { return path; }};
};

TEST_F(LogFileTest, AppendsToTheFileItReplacedAndCountsItsCharacters) {
    ASSERT_TRUE(file.Replace("a\r\n", 3));
    // The inode tells an append in place from a rewrite: a new file renamed over the old one would
    // have another number.
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_TRUE(file.Append("b\r\nc\r\n", 6));
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "appended in place";
    EXPECT_EQ(ReadFile(path), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(file.Chars(), 9u);
}

TEST_F(LogFileTest, RefusesToAppendToAFileSomeoneElseChanged) {
    struct Case {
        const char* what;
        void (*change)(const fs::path&);
    };
    const Case cases[] = {
        {"removed", [](const fs::path& p) { fs::remove(p); }},
        {"truncated", [](const fs::path& p) { fs::resize_file(p, 0); }},
        {"grown", [](const fs::path& p) { std::ofstream(p, std::ios::app) << "x\r\n"; }},
        {"rotated",
         [](const fs::path& p) {
             // The new file holds the same three bytes as the one moved away, so size and content
             // cannot reveal the change; only the file's identity can.
             fs::rename(p, p.string() + ".1");
             std::ofstream(p) << "a\r\n";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replacing makes the object accept the file again after the refusals of the case before.
        ASSERT_TRUE(file.Replace("a\r\n", 3));
        c.change(path);
        const std::string left = ReadFile(path);
        EXPECT_FALSE(file.Append("b\r\n", 3));
        EXPECT_EQ(ReadFile(path), left);
        EXPECT_FALSE(file.Append("b\r\n", 3)) << "until it is replaced again";
    }
    EXPECT_FALSE(LogFile([this] { return folder.Path() / "never.txt"; }).Append("b\r\n", 3));
}

TEST_F(LogFileTest, IsReadableByTheGroupOnlyWhateverTheUmask) {
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(mask);
        // The umask belongs to the whole process, so it is put back before the assertion, which
        // may leave the test early.
        const mode_t saved = umask(mask);
        const bool replaced = file.Replace("a\r\n", 3);
        umask(saved);
        ASSERT_TRUE(replaced);
        // Under 077 a newly created file would lose group read, so the mode has to be set
        // explicitly to come out as 0640 for all three masks.
        EXPECT_EQ(fs::status(path).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
}

// A full disk (here: the file size limit) cuts an append short; the file keeps whole lines.
TEST_F(LogFileTest, AnAppendCutShortIsUndone) {
    ASSERT_TRUE(file.Replace("first line\r\n", 12));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default; when it is
    // ignored, the write reports an error instead.
    const auto savedSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The file already holds 12 bytes, so only 8 of the 25 new ones fit, and "second l" would
    // remain if the append were not undone. Lowering just the soft limit allows it to be raised
    // again afterwards.
    small.rlim_cur = 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool appended = file.Append("second line\r\nthird line\r\n", 25);
    // Restored before the checks, because test output written to a file would fall under the same
    // limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedSignal);
    EXPECT_FALSE(appended);
    EXPECT_EQ(ReadFile(path), "first line\r\n");
}

TEST_F(LogFileTest, LeftoversOfAKilledReplacementGoButOneBeingWrittenStays) {
    // Named like a temporary file of log.txt but locked by nobody, as after its writer was killed.
    const fs::path left = folder.Path() / (".log.txt." + std::string(kLogTempKind) + "-99999-0");
    std::ofstream(left) << "half a li";
    // The same kind of leftover, but of another target, so this object must leave it alone.
    const fs::path otherFile =
        folder.Path() / (".config.ini." + std::string(kLogTempKind) + "-99999-0");
    std::ofstream(otherFile) << "x";
    TempFileBeside busy(path, kLogTempKind);  // locked while it lives, as a writer holds it

    EXPECT_EQ(file.RemoveLeftovers(), std::vector<fs::path>{left});
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(busy.Path()));
    EXPECT_TRUE(fs::exists(otherFile));
}

TEST_F(LogFileTest, ReplacingLeavesNoTemporaryFile) {
    ASSERT_TRUE(file.Replace("a\r\n", 3));
    ASSERT_TRUE(file.Replace("b\r\n", 3));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"log.txt"});
    EXPECT_EQ(ReadFile(path), "b\r\n");
    // Replace starts the count over: 3 for the new content, not 6 for both.
    EXPECT_EQ(file.Chars(), 3u);
}

}  // namespace
}  // namespace vnt
