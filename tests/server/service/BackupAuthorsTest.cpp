// SPDX-License-Identifier: GPL-3.0-or-later
// The index of who saved each version: what passes from the phrase file to its backups, what is
// dropped, and what a damaged index still yields.
#include <gtest/gtest.h>

#include <fstream>

#include "common/AtomicFile.h"
#include "server/service/BackupAuthors.h"
#include "server/service/ServerLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs BackupAuthors on real files in a temporary folder, with the fixture playing the server's
// part. Save writes the phrase file and reports it through FileReplaced; Backup copies the file
// and reports the copy through BackupMade. Authors then reads back a map from backup name to
// saver, which the tests compare. The order of calls matters: a backup belongs to whoever saved
// the content present at the moment of copying.
class BackupAuthorsTest : public ::testing::Test {
  protected:
    // v1 is written without a FileReplaced call, so it stands for content whose saver was never
    // reported.
    BackupAuthorsTest() {
        fs::create_directories(backups);
        std::ofstream(phraseFile) << "v1";
    }
    // A copy of the phrase file with its last-write time, as a backup is made.
    fs::path Backup(const std::string& name) {
        const fs::path backup = backups / name;
        fs::copy_file(phraseFile, backup, fs::copy_options::overwrite_existing);
        fs::last_write_time(backup, fs::last_write_time(phraseFile));
        authors.BackupMade(phraseFile, backup);
        return backup;
    }
    void Save(const std::string& content, const SavedBy& by) {
        std::ofstream(phraseFile) << content;
        // Times start an hour back and advance one second per save, so saves in quick succession
        // still get distinct times: the first is dated now - 1h + 1s, the second about one second
        // later.
        fs::last_write_time(phraseFile, fs::file_time_type::clock::now() - 1h + ++saves * 1s);
        authors.FileReplaced(phraseFile, backups, by);
    }

    // Declaration order matters: log uses clock and folder, authors uses log, and both paths are
    // built from folder, so each must exist before the members that depend on it.
    test::TempFolder folder;
    test::FakeClock clock;
    ServerLog log{clock, [this] { return folder.Path(); }, {JournalMirror::Scope::None}};
    BackupAuthors authors{log};
    fs::path phraseFile = folder / "team.vtp";
    fs::path backups = folder / "Vantor Backup";
    int saves = 0;
    const SavedBy anna{SavedBy::Kind::Client, "WG\\anna", "10.0.0.7",
                       std::chrono::system_clock::from_time_t(1'800'000'000)};
    const SavedBy root{SavedBy::Kind::Admin, "root", "",
                       std::chrono::system_clock::from_time_t(1'800'000'100)};
};

TEST_F(BackupAuthorsTest, EachBackupKeepsTheAuthorOfTheContentItCopies) {
    Backup("team_1.vtp.bak");  // v1: saved before authors were recorded
    Save("v2", anna);
    Backup("team_2.vtp.bak");
    Save("v3", root);
    Backup("team_3.vtp.bak");
    EXPECT_EQ(authors.Authors(backups),
              (std::map<std::string, SavedBy>{{"team_2.vtp.bak", anna}, {"team_3.vtp.bak", root}}));
}

TEST_F(BackupAuthorsTest, ContentReplacedBehindTheServersBackHasNoAuthor) {
    Save("v2", anna);
    std::ofstream(phraseFile) << "edited by hand";
    // No FileReplaced call follows, and the time is well away from that of Anna's save, so her
    // record must not be applied to this content.
    fs::last_write_time(phraseFile, fs::file_time_type::clock::now() + 1h);
    Backup("team_2.vtp.bak");
    EXPECT_TRUE(authors.Authors(backups).empty());
}

TEST_F(BackupAuthorsTest, EntriesOfDeletedBackupsAreDroppedAtTheNextWrite) {
    Save("v2", anna);
    const fs::path first = Backup("team_2.vtp.bak");
    Save("v3", root);
    // Has to happen before the next Backup, whose write is the one expected to drop the stale
    // entry.
    fs::remove(first);
    Backup("team_3.vtp.bak");
    EXPECT_EQ(authors.Authors(backups), (std::map<std::string, SavedBy>{{"team_3.vtp.bak", root}}));
    // The raw index is searched as well, since Authors could merely be hiding an entry that is
    // still stored.
    EXPECT_EQ(ReadWholeFile(backups / BackupAuthors::kIndexName).find("team_2"), std::string::npos);
}

TEST_F(BackupAuthorsTest, ADamagedIndexLosesOnlyItsUnreadableLines) {
    Save("v2", anna);
    Backup("team_2.vtp.bak");
    // Appending leaves Anna's good line in place. The added lines fail in three ways: no fields at
    // all, an unreadable time, and a readable time with an unknown kind.
    std::ofstream(backups / BackupAuthors::kIndexName, std::ios::app)
        << "garbage\nbackup\tx.vtp.bak\tnot a time\tclient\ta\tb\t1\n"
        << "backup\ty.vtp.bak\t2026-01-01T00:00:00Z\tsomeone\ta\tb\t1\n";
    EXPECT_EQ(authors.Authors(backups), (std::map<std::string, SavedBy>{{"team_2.vtp.bak", anna}}));
    fs::remove(backups / BackupAuthors::kIndexName);
    EXPECT_TRUE(authors.Authors(backups).empty()) << "no index: every author unknown";
}

TEST_F(BackupAuthorsTest, NamesThatCannotBeStoredAreNotRecorded) {
    // A tab separates the fields of the index, so this name would break its line; the whole record
    // is left out rather than stored altered.
    Save("v2", {SavedBy::Kind::Client, "WG\tanna", "10.0.0.7", anna.at});
    Backup("team_2.vtp.bak");
    EXPECT_TRUE(authors.Authors(backups).empty());
}

}  // namespace
}  // namespace vnt
