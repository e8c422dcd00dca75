// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <iterator>
#include <set>

#include "common/TempFileBeside.h"
#include "server/service/ManagerQueue.h"
#include "server/service/PhraseFileStore.h"
#include "server/service/ServerLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// These tests drive one phrase file store in a temporary folder and judge it by three traces: the
// files in the backup folder, the lines of an in-memory log, and the messages queued for the
// manager. A fake clock stands still unless a test moves it, so backup names and update times are
// predictable. Most tests set the file location first, then the maximum, then make a backup, since
// the maximum prunes the backups of the file that is set. Ages are written onto real files because
// pruning goes by their last write.
class PhraseFileStoreTest : public ::testing::Test {
  protected:
    // Backups made minutes ago fall on both sides of midnight when the tests run then: the day
    // rule would keep one of yesterday's, so these tests of the count leave it off.
    PhraseFileStoreTest() {
        fs::create_directories(backups);
        store.SetKeepDaily(0);
    }

    // A backup file whose last write lies `age` in the past.
    void MakeBackupFile(const std::string& name, std::chrono::seconds age) {
        auto path = backups / name;
        std::ofstream(path) << name;
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    }
    // Counts regular files of every name, so a left-over partial copy would raise the number as
    // much as a finished backup does.
    int BackupCount() const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(backups)) count += entry.is_regular_file();
        return count;
    }
    std::vector<std::string> LogLinesContaining(const std::string& text) const {
        std::vector<std::string> found;
        for (const auto& line : log.Lines()) {
            // The search covers the whole line, but what is returned starts after the first ": ",
            // which ends the time stamp. The colons inside the time have no space behind them and
            // don't match.
            if (line.find(text) != std::string::npos)
                found.push_back(line.substr(line.find(": ") + 2));
        }
        return found;
    }

    test::TempFolder folder;
    test::FakeClock clock;
    std::atomic<bool> running{true};
    ManagerQueue queue{running};
    // The folder is asked for through a callback, not handed over as a path.
    // JournalMirror::Scope::None keeps the test's lines out of the system journal.
    ServerLog log{clock, [this] { return folder.Path(); }, {JournalMirror::Scope::None}};
    fs::path phraseFile = folder / "team.vtp";
    fs::path backups = folder / "Vantor Backup";
    // Declared last because it is built from clock, log and queue, and members are initialised in
    // the order of their declaration. It is also destroyed first, while those three still exist.
    PhraseFileStore store{clock, log, queue, [this] { return folder / "default.vtp"; }};
};

TEST_F(PhraseFileStoreTest, LoweringTheMaximumPrunesOldestFirstWithOneLinePerRound) {
    store.SetFileLocation(phraseFile.string());
    // Ages run from 600 s for team_0 down to 60 s for team_9, so a lower number means an older
    // file.
    for (int i = 0; i < 10; ++i)
        MakeBackupFile("team_" + std::to_string(i) + ".vtp.bak", (10 - i) * 60s);
    store.SetBackupCount(10);
    // Ten files against a maximum of three means seven rounds, taking team_0 to team_6. The last
    // round starts with four files, hence "(4 of 3)" below.
    store.SetBackupCount(3);

    auto oldest = LogLinesContaining("Oldest backup file: ");
    auto deleted = LogLinesContaining("Backup file deleted: ");
    ASSERT_EQ(deleted.size(), 7u);
    EXPECT_EQ(deleted.front(), "Backup file deleted: team_0.vtp.bak");
    EXPECT_EQ(deleted.back(), "Backup file deleted: team_6.vtp.bak");
    EXPECT_EQ(oldest.back(), "Oldest backup file: team_6.vtp.bak (4 of 3)");
    EXPECT_EQ(BackupCount(), 3);
}

TEST_F(PhraseFileStoreTest, MaximumBelowOneIsIgnored) {
    store.SetBackupCount(0);
    store.SetBackupCount(-1);
    // The maximum starts at 0 and stays there. No check of the backups may be logged either, so a
    // refused value must not start a pruning round.
    EXPECT_EQ(store.BackupMaxCount(), 0);
    EXPECT_TRUE(LogLinesContaining("Checking backups").empty());
}

TEST_F(PhraseFileStoreTest, BackupCopiesTheFileKeepingItsTimeAndUsesDotAndDashSeparators) {
    store.SetFileLocation(phraseFile.string());
    std::ofstream(phraseFile) << "phrases";
    // An hour back, so that a copy stamped with the time of copying can't pass for one that kept
    // the time of the original.
    const auto written = fs::last_write_time(phraseFile) - 3600s;
    fs::last_write_time(phraseFile, written);
    store.SetBackupCount(10);
    store.MakeBackup();

    ASSERT_EQ(BackupCount(), 1);
    const auto backup = fs::directory_iterator(backups)->path();
    const std::string name = backup.filename().string();
    EXPECT_TRUE(name.starts_with("team_")) << name;
    EXPECT_TRUE(name.ends_with(".vtp.bak")) << name;
    EXPECT_EQ(name.find(':'), std::string::npos) << name;
    EXPECT_EQ(fs::last_write_time(backup), written);
}

// A name built from the time alone would be the same for all three backups, and each copy would
// overwrite the one before. The store has to find a free name instead.
TEST_F(PhraseFileStoreTest, BackupsWithinOneSecondKeepEveryVersion) {
    store.SetFileLocation(phraseFile.string());
    store.SetBackupCount(10);
    for (const char* content : {"first", "second", "third"}) {
        std::ofstream(phraseFile) << content;
        ASSERT_TRUE(store.MakeBackup());  // the clock stands still: all in one second
    }
    // A multiset ignores the order in which the folder is listed, yet still shows a version that
    // was lost or copied twice.
    std::multiset<std::string> contents;
    for (const auto& entry : fs::directory_iterator(backups)) {
        std::ifstream in(entry.path());
        contents.insert(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    EXPECT_EQ(contents, (std::multiset<std::string>{"first", "second", "third"}));
}

// TEAM.VTP has no lower-case ".vtp" in its name, so the attempt is logged but no file appears. For
// team.vtp.old both backups stay although the maximum is 1, because the pruning doesn't count
// them.
TEST_F(PhraseFileStoreTest, BackupNamingRulesFollowTheFirstLowerCaseVtp) {
    struct Case {
        std::string file;
        bool backupMade;
    };
    for (const Case& c : {Case{"TEAM.VTP", false}, Case{"team.vtp.old", true}}) {
        SCOPED_TRACE(c.file);
        // Emptied for each case, so the count below belongs to that case alone. The files of the
        // last case stay for the name check after the loop, which therefore depends on the order
        // of the cases.
        fs::remove_all(backups);
        fs::create_directories(backups);
        auto file = folder / c.file;
        std::ofstream(file) << "x";
        store.SetFileLocation(file.string());
        store.SetBackupCount(1);
        store.MakeBackup();
        store.MakeBackup();
        EXPECT_FALSE(LogLinesContaining("Creating backup file...").empty());
        EXPECT_EQ(BackupCount(), c.backupMade ? 2 : 0);
    }
    // Backups of team.vtp.old end in ".vtp.old.bak": never counted, never pruned.
    const auto name = fs::directory_iterator(backups)->path().filename().string();
    EXPECT_TRUE(name.ends_with(".vtp.old.bak")) << name;
}

TEST_F(PhraseFileStoreTest, BackupAtTheMaximumReplacesTheOldest) {
    store.SetFileLocation(phraseFile.string());
    std::ofstream(phraseFile) << "x";
    // Here the highest number is the oldest: team_old2 is 180 s old. Pruning by name instead of by
    // time would delete team_old0 and fail the test.
    for (int i = 0; i < 3; ++i)
        MakeBackupFile("team_old" + std::to_string(i) + ".vtp.bak", (i + 1) * 60s);
    store.SetBackupCount(3);
    store.MakeBackup();
    EXPECT_EQ(BackupCount(), 3);
    EXPECT_FALSE(fs::exists(backups / "team_old2.vtp.bak"));
}

TEST_F(PhraseFileStoreTest, WithoutAMaximumEveryBackupReplacesTheOldest) {
    store.SetFileLocation(phraseFile.string());
    std::ofstream(phraseFile) << "x";
    MakeBackupFile("team_a.vtp.bak", 120s);
    MakeBackupFile("team_b.vtp.bak", 60s);
    store.MakeBackup();  // maximum 0: deletes one, copies one
    EXPECT_EQ(BackupCount(), 2);
    EXPECT_FALSE(fs::exists(backups / "team_a.vtp.bak"));
}

// Each call has just one reason to do nothing: first backups are off in transfer mode, then they
// are on but the net mode is 1.
TEST_F(PhraseFileStoreTest, NoBackupWhenOffOrNotTransferMode) {
    store.SetFileLocation(phraseFile.string());
    std::ofstream(phraseFile) << "x";
    store.SetBackupCount(5);
    store.SetBackupOn(false);
    store.MakeBackup();
    store.SetBackupOn(true);
    store.SetFileNetMode(1);
    store.MakeBackup();
    EXPECT_EQ(BackupCount(), 0);
}

TEST_F(PhraseFileStoreTest, ReadOnlyFollowsPermissionsOnlyInTransferMode) {
    store.SetFileLocation(phraseFile.string());
    std::ofstream(phraseFile) << "x";
    fs::permissions(phraseFile, fs::perms::owner_read | fs::perms::group_read);
    // The permissions are read here. Later only the net mode changes: mode 2 hides the read-only
    // state and mode 0, transfer mode, shows it again without another call of this method.
    store.UpdateReadOnly();
    EXPECT_TRUE(store.IsReadOnly());
    store.SetFileNetMode(2);
    EXPECT_FALSE(store.IsReadOnly());
    store.SetFileNetMode(0);
    EXPECT_TRUE(store.IsReadOnly());
}

TEST_F(PhraseFileStoreTest, LocationChangesResetLastEditorAndTellTheManager) {
    store.SetFileLocation(phraseFile.string());
    // Empties the queue of whatever the first location change put there, so that Empty() below
    // speaks for the second call alone.
    queue.TakeAll();
    store.SetLastEditor("WG\\anna");
    // Moves the clock away from the time of the first change, so the update time checked below can
    // only come from the later one.
    clock.now += 5s;

    store.SetFileLocation(phraseFile.string());  // same path: nothing happens
    EXPECT_EQ(store.LastEditor(), "WG\\anna");
    EXPECT_TRUE(queue.Empty());

    store.SetFileLocation((folder / "TEAM.vtp").string());  // other letter case is a change
    EXPECT_EQ(store.LastEditor(), "");
    EXPECT_EQ(store.LastFileUpdate(), clock.now);
    EXPECT_EQ(queue.TakeAll(), "getfilestats:0;\r");

    // An empty location selects the default path, which the store gets from the callback given to
    // its constructor.
    store.SetFileLocation("");
    EXPECT_EQ(store.FileLocation(), (folder / "default.vtp").string());
}

TEST_F(PhraseFileStoreTest, EditingByPushesOnlyOnChange) {
    store.SetEditingBy("WG\\PC\\anna");
    store.SetEditingBy("WG\\PC\\anna");
    store.SetEditingBy("");
    // Three calls give two messages: the repeated name sends nothing, and clearing it sends a
    // message with nothing after the semicolon.
    EXPECT_EQ(queue.TakeAll(), "getfilestats:0;WG\\PC\\anna\rgetfilestats:0;\r");
}

// A file size limit makes the copy fail the way a full disk does: the backup is reported and
// leaves nothing in the backup folder, least of all a cut-off ".vtp.bak".
TEST_F(PhraseFileStoreTest, AFailedBackupIsReportedAndLeavesNoPartialFile) {
    store.SetFileLocation(phraseFile.string());
    std::ofstream(phraseFile) << std::string(1500, 'x');
    store.SetBackupCount(5);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, whose text "File too large" is looked for below.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Less than the 1,500 bytes of the phrase file, so the copy breaks off midway. Only the soft
    // limit is lowered, because a process without privileges can't raise a lowered hard limit
    // again.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    store.MakeBackup();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit is lifted before the handler returns, so no write meets the small limit with the
    // default action in force. Both come before the assertions, since a failed ASSERT leaves the
    // test at once.
    std::signal(SIGXFSZ, previousHandler);

    const auto errors = LogLinesContaining("Error making backup: ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("File too large"), std::string::npos) << errors[0];
    EXPECT_EQ(BackupCount(), 0);
}

TEST_F(PhraseFileStoreTest, AMissingPhraseFileLogsThePlatformTextAlone) {
    store.SetFileLocation(phraseFile.string());
    store.SetBackupCount(5);
    store.MakeBackup();
    // Compared whole, not searched: the message must be the system's text with no path or prefix
    // around it.
    EXPECT_EQ(LogLinesContaining("No such file or directory"),
              std::vector<std::string>{"No such file or directory"});
    EXPECT_EQ(BackupCount(), 0);
}

// Left-overs of a killed server are removed: upload files beside the phrase file and partial
// backups in the backup folder; other files and those a running writer holds stay.
TEST_F(PhraseFileStoreTest, StaleTemporaryFilesOfUploadsAndBackupsAreRemoved) {
    store.SetFileLocation(phraseFile.string());
    const std::vector<fs::path> stale = {folder / ".team.vtp.upload-77-0",
                                         backups / ".team_1.vtp.bak.partial-77-1"};
    // Each name misses one condition for removal: the first belongs to another phrase file, the
    // second isn't the partial copy of a ".vtp.bak", and the third is a finished backup.
    const std::vector<fs::path> kept = {folder / ".other.vtp.upload-77-0",
                                        backups / ".team_1.txt.partial-77-1",
                                        backups / "team_1.vtp.bak"};
    for (const auto& file : stale) std::ofstream(file) << "x";
    for (const auto& file : kept) std::ofstream(file) << "x";
    // Must stay in scope until the checks are done: the live object marks its file as in use,
    // which is all that sets it apart from the stale upload of the same phrase file.
    TempFileBeside running(phraseFile, kUploadTempKind);

    store.RemoveStaleTempFiles();
    for (const auto& file : stale) {
        EXPECT_FALSE(fs::exists(file)) << file;
        EXPECT_EQ(LogLinesContaining(file.string()).size(), 1u) << file;
    }
    for (const auto& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(running.Path()));
}

}  // namespace
}  // namespace vnt
