// SPDX-License-Identifier: GPL-3.0-or-later
// The pure parts of the phrase file's history and lock release: which names are backups of a
// phrase file, the listing's order, matching a requested name, and the admin replies.
#include <gtest/gtest.h>

#include <fstream>

#include "server/service/BackupRestore.h"
#include "server/service/BackupRotation.h"
#include "server/service/DateTimeFormat.h"
#include "server/service/EditLockRelease.h"
#include "server/service/FileFreshness.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks the steps behind listing, restoring and unlocking, mostly with tables of exact results.
// Name matching works on text alone, while the listing is tested on real files in a temporary
// folder. A requested name is then looked up in a listing built by hand, and outcomes are turned
// into one-line messages whose exact text is compared.
TEST(BackupHistoryTest, OnlyBackupsMadeFromThePhraseFileNameBelongToIt) {
    // A match needs the phrase file's stem, an underscore, any text and then ".vtp.bak", all
    // compared with case. The middle text may be empty, as in "phrases_.vtp.bak", but must not
    // hold a line break. A path in front spoils the match, and a phrase file that does not end in
    // lower-case ".vtp" has no backups at all.
    const struct Case {
        const char* backup;
        const char* phraseFile;
        bool belongs;
    } cases[] = {
        {"phrases_2026.12.14 10-30-00.vtp.bak", "phrases.vtp", true},
        {"phrases_x.VTP.BAK", "phrases.vtp", false},
        {"team_2026.12.14 10-30-00.vtp.bak", "phrases.vtp", false},
        {"phrases.vtp.bak", "phrases.vtp", false},
        {"phrases_.vtp.bak", "phrases.vtp", true},
        {"phrases_a\nb.vtp.bak", "phrases.vtp", false},
        {"phrases_2026.vtp.old.bak", "phrases.vtp.old", false},
        {"PHRASES_2026.vtp.bak", "phrases.vtp", false},
        {"team_1.vtp.bak", "team.VTP", false},
        {"../phrases_1.vtp.bak", "phrases.vtp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backup);
        EXPECT_EQ(IsBackupOf(c.backup, c.phraseFile), c.belongs);
    }
}

TEST(BackupHistoryTest, TheListingHoldsRegularBackupFilesNewestFirst) {
    test::TempFolder folder;
    const auto make = [&](const std::string& name, std::string_view content,
                          std::chrono::hours age) {
        std::ofstream(folder.Path() / name) << content;
        // The listing is ordered by this time, so it is set by hand instead of being left to the
        // moment of writing.
        fs::last_write_time(folder.Path() / name, fs::file_time_type::clock::now() - age);
    };
    // Made in the order b, a, c and expected as a, c, b, so neither creation order nor name order
    // would pass. Each call reads the clock itself, so c, made after b with the same 48h taken
    // off, is the newer of the two. Contents of different length tie each size to its name.
    make("phrases_b.vtp.bak", "22", 48h);
    make("phrases_a.vtp.bak", "1", 1h);
    make("phrases_c.vtp.bak", "333", 48h);
    make("team_d.vtp.bak", "4444", 2h);
    // A directory whose name fits must still be left out of the listing.
    fs::create_directory(folder.Path() / "phrases_e.vtp.bak");
    const std::vector<BackupInfo> backups = ListBackups(folder.Path(), "phrases.vtp");
    std::vector<std::pair<std::string, uintmax_t>> listed;
    for (const BackupInfo& backup : backups) listed.emplace_back(backup.name, backup.size);
    EXPECT_EQ(listed,
              (std::vector<std::pair<std::string, uintmax_t>>{
                  {"phrases_a.vtp.bak", 1}, {"phrases_c.vtp.bak", 3}, {"phrases_b.vtp.bak", 2}}));
    // A missing folder gives an empty list and no exception.
    EXPECT_TRUE(ListBackups(folder.Path() / "missing", "phrases.vtp").empty());
}

TEST(BackupHistoryTest, ARequestedNameMatchesOnlyAListedNameExactly) {
    const std::vector<BackupInfo> backups = {{"phrases_a.vtp.bak", 1, {}},
                                             {"phrases_b.vtp.bak", 2, {}}};
    // Nothing is normalised before comparing: a path prefix, other case or a trailing space finds
    // nothing. A request such as "../config.ini" therefore cannot name a file that the listing
    // does not hold.
    const struct Case {
        const char* requested;
        const char* found;  // nullptr: none
    } cases[] = {
        {"phrases_b.vtp.bak", "phrases_b.vtp.bak"},
        {"./phrases_b.vtp.bak", nullptr},
        {"../config.ini", nullptr},
        {"/srv/Vantor/Vantor Backup/phrases_a.vtp.bak", nullptr},
        {"PHRASES_A.VTP.BAK", nullptr},
        {"phrases_a.vtp.bak ", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        const BackupInfo* found = FindListedBackup(backups, c.requested);
        // Fatal, so that past this point either both pointers are null or neither is, and c.found
        // can be compared below.
        ASSERT_EQ(found != nullptr, c.found != nullptr);
        if (found) {
            EXPECT_EQ(found->name, c.found);
        }
    }
}

TEST(BackupHistoryTest, RepliesCarryTheOutcomeAsAKeywordAndItsDetail) {
    using Result = RestoreOutcome::Result;
    using Outcome = LockRelease::Outcome;
    // An empty detail drops the semicolon too: Restored with "" gives "restorebackup:OK", while
    // Locked with a holder gives "restorebackup:locked;" and the holder's name. The freshness
    // notice ends in its flag as 1 or 0.
    const struct Case {
        std::string reply;
        std::string expected;
    } cases[] = {
        {RestoreReply({Result::Restored, ""}), "restorebackup:OK"},
        {RestoreReply({Result::UnknownName, ""}), "restorebackup:unknown"},
        {RestoreReply({Result::Locked, "WG\\PC\\anna"}), "restorebackup:locked;WG\\PC\\anna"},
        {RestoreReply({Result::ReadOnly, ""}), "restorebackup:readonly"},
        {RestoreReply({Result::NotShared, ""}), "restorebackup:notshared"},
        {RestoreReply({Result::Changed, ""}), "restorebackup:changed"},
        {RestoreReply({Result::Failed, "No space left on device"}),
         "restorebackup:failed;No space left on device"},
        {ReleaseLockReply({Outcome::Released, "WG\\PC\\anna"}), "releaselock:OK;WG\\PC\\anna"},
        {ReleaseLockReply({Outcome::HeldByOther, "WG\\PC\\anna"}),
         "releaselock:other;WG\\PC\\anna"},
        {ReleaseLockReply({Outcome::Free, ""}), "releaselock:free"},
        {FreshnessNotice("WG\\PC\\anna", true), "clfile:WG\\PC\\anna;1"},
        {FreshnessNotice("WG\\PC\\bob", false), "clfile:WG\\PC\\bob;0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.reply, c.expected);
}

TEST(BackupHistoryTest, AListedBackupIsNameSizeAndTheServersDateTimeText) {
    // Any time will do, because the expected text comes from the same formatter; what is fixed
    // here is the order of the fields and their separators, not the look of the date.
    const auto when = std::chrono::system_clock::now();
    const std::string message = BackupListMessage({"phrases_a.vtp.bak", 1234, when});
    EXPECT_EQ(message, "backup:phrases_a.vtp.bak;1234;" + FormatProcessDateTime(when));
}

}  // namespace
}  // namespace vnt
