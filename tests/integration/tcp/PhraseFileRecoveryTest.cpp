// SPDX-License-Identifier: GPL-3.0-or-later
// The administrator's recovery of the phrase file against the real vntserver, with real
// workstation connections: the backup history and its restore, and the release of an edit lock
// that a silent workstation holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "adminsocket/SocketChannel.h"
#include "tests/integration/tcp/WorkstationFiles.h"
#include "tests/support/ServerTraffic.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;
using Messages = std::vector<std::string>;

// Backups as an earlier day left them: named as the server names them, dated in the past.
const std::string kOldBackup = "phrases_2026.01.01 10-00-00.vtp.bak";
// In the listing test this file gets the older modification time as well, 30 days against 2, so
// the order by name and the order by time agree.
const std::string kOlderBackup = "phrases_2025.12.01 09-00-00.vtp.bak";

// The messages that start with the prefix.
Messages Only(const Messages& messages, std::string_view prefix) {
    // Keeps the order of arrival and returns an empty list when nothing matches. The prefix has to
    // be chosen with care: "backup:" matches the entries alone, while "backup" also matches
    // "backupby:" and "backupsend".
    Messages kept;
    for (const std::string& message : messages)
        if (message.starts_with(prefix)) kept.push_back(message);
    return kept;
}

// Fixture with a server of its own and a connected administrator for each test. Workstations are
// registered inside the tests, so they disconnect before the members here are destroyed.
class PhraseFileRecoveryTest : public ::testing::Test {
  protected:
    // The channel needs the server's pipe path, so `server` has to be built before `admin`. The
    // order of the member declarations below ensures that, not the order written here.
    PhraseFileRecoveryTest() : admin(std::make_unique<SocketChannel>(server.PipePath())) {
        admin.Connect(kReplyTimeout);
    }

    // Besides the replies to its commands, the result holds notices the server sent on its own. An
    // empty command list therefore serves to fetch the waiting notices, either to check them or to
    // keep them out of the next exchange.
    Messages Exchange(const Messages& commands) { return session.Exchange(commands); }
    fs::path BackupFolder() const {
        return server.DefaultPhraseFile().parent_path() / "Vantor Backup";
    }
    // The content is written first, because writing would set the modification time to now again
    // and undo the age.
    void WriteBackup(const std::string& name, const std::string& content, int daysAgo) {
        WriteFile(BackupFolder() / name, content);
        fs::last_write_time(BackupFolder() / name,
                            fs::file_time_type::clock::now() - std::chrono::hours(24 * daysAgo));
    }
    // The names "getbackups" lists, in its order; checks the list's end marker.
    Messages BackupNames() {
        // Fetches the list through the protocol instead of reading the folder, so the tests see
        // what the server is willing to offer and in which order.
        const Messages messages = Exchange({"getbackups"});
        EXPECT_FALSE(messages.empty());
        // EXPECT_FALSE lets the function go on, and back() on an empty vector is undefined, hence
        // the early return.
        if (messages.empty()) return {};
        EXPECT_EQ(messages.back(), "backupsend");
        Messages names;
        // The colon in the prefix leaves out the "backupby:" lines and the end marker. The 7 below
        // is the length of "backup:", and the name runs up to the first semicolon:
        // "backup:x.bak;4;" gives "x.bak".
        for (const std::string& message : Only(messages, "backup:"))
            names.push_back(message.substr(7, message.find(';') - 7));
        return names;
    }
    // Returns the single reply as it came. Any other number of replies becomes a text such as "<0
    // replies>", which equals no expected reply and shows in the failure message what happened.
    std::string Restore(const std::string& name) {
        const Messages replies = Only(Exchange({"restorebackup:" + name}), "restorebackup:");
        return replies.size() == 1 ? replies[0]
                                   : "<" + std::to_string(replies.size()) + " replies>";
    }

    // The order of these three matters: the administrator's client is built from the server's pipe
    // path and the session from the client. Destruction runs the other way round, so the session
    // goes first and the server last.
    ServerProcess server;
    AdminClient admin;
    AdminSession session{admin, kReplyTimeout};
};

// Fills the folder with two genuine backups and two entries that must not appear, then checks the
// raw lines, since BackupNames() would drop the sizes and times.
TEST_F(PhraseFileRecoveryTest, BackupsAreListedNewestFirstWithSizeAndTime) {
    WriteFile(server.DefaultPhraseFile(), "current");
    WriteBackup(kOlderBackup, "older", 30);
    WriteBackup(kOldBackup, "old!", 2);
    // It has the date and ending of a backup but belongs to a file called "team", so it must stay
    // out of the list although it is the newest by modification time.
    WriteBackup("team_2026.01.01 10-00-00.vtp.bak", "another file's backup", 1);
    // A folder whose name fits the pattern is no backup either.
    fs::create_directory(BackupFolder() / "phrases_folder.vtp.bak");
    const Messages messages = Only(Exchange({"getbackups"}), "backup");
    // Two lines for each of the two backups plus the end marker make 5. It is an ASSERT because
    // the indexes below would otherwise reach past the end.
    ASSERT_EQ(messages.size(), 5u);
    // The number after the name is the size in bytes: "old!" has 4, and "older" further down has
    // 5.
    EXPECT_TRUE(messages[0].starts_with("backup:" + kOldBackup + ";4;")) << messages[0];
    // Each is followed by who saved it: nobody known for files the server did not write.
    EXPECT_TRUE(messages[1].starts_with("backupby:")) << messages[1];
    // The time ends in Z, and the fields after it are empty.
    EXPECT_TRUE(messages[1].ends_with("Z;;;;")) << messages[1];
    EXPECT_TRUE(messages[2].starts_with("backup:" + kOlderBackup + ";5;")) << messages[2];
    EXPECT_TRUE(messages[3].starts_with("backupby:")) << messages[3];
    EXPECT_EQ(messages[4], "backupsend");
}

// Brings both workstations to version 2, restores version 0 and checks three things: both are
// offered the restored file, the replaced version 2 has become a backup, and the backup that was
// used is still there.
TEST_F(PhraseFileRecoveryTest, ARestoreReachesEveryWorkstationAndKeepsTheReplacedContent) {
    WriteFile(server.DefaultPhraseFile(), "version 1");
    WriteBackup(kOldBackup, "version 0", 1);
    auto anna = Registered(server, "anna");
    auto bob = Registered(server, "bob");
    // Both hold the current file from here on, so a later 200 means that the server regards its
    // content as new to them.
    ASSERT_EQ(GetFile(*anna).first, 200);
    ASSERT_EQ(GetFile(*bob).first, 200);
    // anna's upload makes her the last editor, who would not get the file again by itself. Its
    // backup is left out, so that the restore's is the only new one.
    Exchange({"setdobackup:0"});
    ASSERT_EQ(anna->TryFileMod().code, 200);
    // The lock has to be taken before this command, and the payload may follow only after the 200.
    // EndFileMod then completes the upload and gives the lock back.
    ASSERT_EQ(anna->Connection().Command("UPDATEFILE").code, 200);
    anna->Connection().WritePayload("version 2");
    ASSERT_EQ(anna->EndFileMod().code, 200);
    ASSERT_EQ(GetFile(*bob), std::make_pair(200, std::string("version 2")));
    Exchange({"setdobackup:1"});
    // Taken after the upload and right before the restore, so that the difference to the later
    // list is the restore's doing alone.
    const Messages before = BackupNames();

    const Messages replies = Exchange({"restorebackup:" + kOldBackup});
    EXPECT_EQ(Only(replies, "restorebackup:"), Messages{"restorebackup:OK"});
    // The restore's exchange also carries a file status, without the administrator asking for it.
    EXPECT_EQ(Only(replies, "getfilestats:"), Messages{"getfilestats:0;"});
    EXPECT_EQ(ReadFile(server.DefaultPhraseFile()), "version 0");
    EXPECT_EQ(GetFile(*anna), std::make_pair(200, std::string("version 0")));
    EXPECT_EQ(GetFile(*bob), std::make_pair(200, std::string("version 0")));
    // A second request without a change in between gets 234, so the restore counts as one new
    // version and is not sent over and over.
    EXPECT_EQ(GetFile(*bob).first, 234);

    const Messages after = BackupNames();
    ASSERT_EQ(after.size(), before.size() + 1);
    // The list is newest first, so the front entry is the backup the restore has just made.
    EXPECT_EQ(ReadFile(BackupFolder() / after.front()), "version 2") << "the replaced content";
    EXPECT_EQ(ReadFile(BackupFolder() / kOldBackup), "version 0");
    EXPECT_TRUE(server.WaitForLog("The administrator restored the phrase file from the backup " +
                                  kOldBackup));
    EXPECT_EQ(LeftoverFiles(server.DefaultPhraseFile()), std::vector<std::string>{});
}

// Runs one server through a table of restores that must be refused. The file's content and the
// list of backups are compared after every case, so a refusal that first made a backup would be
// noticed too.
TEST_F(PhraseFileRecoveryTest, RefusedRestoresLeaveThePhraseFileAsItWas) {
    WriteFile(server.DefaultPhraseFile(), "current content");
    WriteBackup(kOldBackup, "backup content", 1);
    // Its name fits a backup but it lies outside the backup folder. The second case reaches for it
    // with a relative path.
    WriteFile(server.DataDir() / "phrases_secret.vtp.bak", "not a backup");
    auto anna = Registered(server, "anna");
    const struct Case {
        const char* what;
        std::string name;
        // Both are optional. `before` creates the obstacle and `after` removes it, so that the
        // next case starts from the same state. An ASSERT inside them ends only the lambda, not
        // the test.
        std::function<void()> before, after;
        // Compared in full, so the reply to a held lock must also name the holder.
        std::string reply;
    } cases[] = {
        {"a path out of the backup folder", "../config.ini", {}, {}, "restorebackup:unknown"},
        {"a path up to another folder's backup",
         fs::relative(server.DataDir() / "phrases_secret.vtp.bak", BackupFolder()).string(),
         {},
         {},
         "restorebackup:unknown"},
        {"an absolute path of a listed backup",
         (BackupFolder() / kOldBackup).string(),
         {},
         {},
         "restorebackup:unknown"},
        {"the folder and the name", "Vantor Backup/" + kOldBackup, {}, {}, "restorebackup:unknown"},
        {"an unknown name", "phrases_2020.01.01 00-00-00.vtp.bak", {}, {}, "restorebackup:unknown"},
        {"no name", "", {}, {}, "restorebackup:unknown"},
        {"a workstation holds the edit lock", kOldBackup,
         [&] { ASSERT_EQ(anna->TryFileMod().code, 200); },
         [&] { ASSERT_EQ(anna->EndFileMod().code, 200); }, "restorebackup:locked;" + IDOf("anna")},
        {"workstations reach the file themselves (file mode 1)", kOldBackup,
         [&] { Exchange({"setfilemode:1"}); }, [&] { Exchange({"setfilemode:0"}); },
         "restorebackup:notshared"},
        {"the phrase file is read-only", kOldBackup,
         [&] { fs::permissions(server.DefaultPhraseFile(), fs::perms::owner_read); },
         [&] { fs::permissions(server.DefaultPhraseFile(), fs::perms::owner_all); },
         "restorebackup:readonly"},
    };
    // Read once before the loop: a backup that any case adds would make the comparison fail in
    // that case and in those after it.
    const Messages backups = BackupNames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty std::function converts to false, while calling it would throw.
        if (c.before) c.before();
        // The checks are EXPECTs on purpose of the loop: after a failure the clean-up below still
        // runs, and the remaining cases do not inherit a held lock, another file mode or a
        // read-only file.
        EXPECT_EQ(Restore(c.name), c.reply);
        EXPECT_EQ(ReadFile(server.DefaultPhraseFile()), "current content");
        EXPECT_EQ(BackupNames(), backups);
        if (c.after) c.after();
    }
    EXPECT_EQ(ReadFile(server.DataDir() / "phrases_secret.vtp.bak"), "not a backup");
    EXPECT_EQ(LeftoverFiles(server.DefaultPhraseFile()), std::vector<std::string>{});
}

// A symbolic link named like a backup could lead to any file the server may read: it is neither
// listed nor restored, whether it leads to a file or nowhere.
TEST_F(PhraseFileRecoveryTest, ASymbolicLinkInTheBackupFolderIsNeitherListedNorRestored) {
    WriteFile(server.DefaultPhraseFile(), "current content");
    WriteBackup(kOldBackup, "backup content", 1);
    // The target of the first link. If the link were followed, this text would end up as the
    // phrase file and be sent to workstations.
    WriteFile(server.DataDir() / "secret.txt", "a file of the server's own");
    const std::string toFile = "phrases_2026.02.01 10-00-00.vtp.bak";
    const std::string toNowhere = "phrases_2026.02.02 10-00-00.vtp.bak";
    fs::create_symlink(server.DataDir() / "secret.txt", BackupFolder() / toFile);
    // Creating a link does not need its target to exist, so this one simply dangles.
    fs::create_symlink(server.DataDir() / "missing.txt", BackupFolder() / toNowhere);

    // Both links have names that fit the pattern, so only their being links can keep them out.
    EXPECT_EQ(BackupNames(), Messages{kOldBackup});
    for (const std::string& link : {toFile, toNowhere}) {
        SCOPED_TRACE(link);
        EXPECT_EQ(Restore(link), "restorebackup:unknown");
        EXPECT_EQ(ReadFile(server.DefaultPhraseFile()), "current content");
    }
    // The ordinary file beside the links is still restored, which shows that the refusals were
    // about the links and not about restoring as such.
    EXPECT_EQ(Restore(kOldBackup), "restorebackup:OK");
    EXPECT_EQ(ReadFile(server.DefaultPhraseFile()), "backup content");
}

// 12 MB each, so that the copy takes a while under the sanitizers too and downloads overlap it.
TEST_F(PhraseFileRecoveryTest, ADownloadDuringALargeRestoreIsWholeOldOrWholeNew) {
    constexpr size_t kSize = 12 * 1024 * 1024;
    // The two contents have the same size, so a mixture could not be recognised by its length.
    // Only comparing the bytes tells.
    const std::string oldContent = RandomBytes(kSize, 1);
    const std::string newContent = RandomBytes(kSize, 2);
    WriteFile(server.DefaultPhraseFile(), oldContent);
    WriteBackup(kOldBackup, newContent, 1);
    auto reader = Registered(server, "reader");
    // Shared between the test's thread and the downloading one, hence atomic.
    std::atomic<bool> restored{false};
    std::atomic<int> downloads{0}, mixed{0};
    // The flag is read before the download, not after it. If the restore finishes during one
    // download, the next round reads true and still downloads once more, so the last download
    // starts after the restore's reply.
    std::thread downloading([&] {
        for (bool last = false; !last;) {
            last = restored.load();
            // `true` asks for a reload; without it an unchanged file would be answered with 234
            // and no content.
            const auto [code, content] = GetFile(*reader, true);
            ++downloads;
            // A refused download counts as well: the restore may not turn a reader away.
            if (code != 200 || (content != oldContent && content != newContent)) ++mixed;
        }
    });
    // EXPECT and not ASSERT: returning here would destroy a thread that has not been joined, which
    // ends the whole program.
    EXPECT_EQ(Restore(kOldBackup), "restorebackup:OK");
    restored = true;
    downloading.join();
    EXPECT_GE(downloads.load(), 1);
    EXPECT_EQ(mixed.load(), 0);
    // Compared as a bool, so that a failure does not print two contents of 12 MB.
    EXPECT_EQ(GetFile(*reader, true).second == newContent, true);
}

// anna stays connected throughout, so bob can get the lock only through the administrator's
// release and not through her disconnect.
TEST_F(PhraseFileRecoveryTest, ReleasingTheLockOfASilentWorkstationLetsAnotherTakeItAtOnce) {
    auto anna = Registered(server, "anna");
    auto bob = Registered(server, "bob");
    ASSERT_EQ(anna->TryFileMod().code, 200);
    // 214 is the answer while another workstation holds the lock.
    ASSERT_EQ(bob->TryFileMod().code, 214);
    Exchange({});  // the notice of anna's lock

    const Messages replies = Exchange({"releaselock:" + IDOf("anna")});
    EXPECT_EQ(Only(replies, "releaselock:"), Messages{"releaselock:OK;" + IDOf("anna")});
    EXPECT_EQ(Only(replies, "getfilestats:"), Messages{"getfilestats:0;"});
    EXPECT_EQ(bob->TryFileMod().code, 200);
    // Her client was never told; she finds out when UPDATEFILE is refused with 235, before any
    // payload is sent.
    EXPECT_EQ(anna->Connection().Command("UPDATEFILE").code, 235) << "anna no longer holds it";
    EXPECT_TRUE(server.WaitForLog("The administrator released the edit lock of " + IDOf("anna")));
}

// With an ID the command releases the lock only if that client holds it; without one it releases
// whoever holds it. The release at the end proves that the lock had survived the refused attempts.
TEST_F(PhraseFileRecoveryTest, AReleaseNamingAnotherClientOrAFreeLockReleasesNothing) {
    auto anna = Registered(server, "anna");
    auto bob = Registered(server, "bob");
    EXPECT_EQ(Only(Exchange({"releaselock"}), "releaselock"), Messages{"releaselock:free"});
    ASSERT_EQ(anna->TryFileMod().code, 200);
    Exchange({});  // the notice of anna's lock
    const struct Case {
        const char* what;
        std::string command;
    } cases[] = {
        {"another client's ID", "releaselock:" + IDOf("bob")},
        {"the ID in other letter case", "releaselock:" + IDOf("ANNA")},
        {"an empty ID", "releaselock:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Messages replies = Exchange({c.command});
        // The refusal names the actual holder, not the ID that was asked for.
        EXPECT_EQ(Only(replies, "releaselock"), Messages{"releaselock:other;" + IDOf("anna")});
        // Nothing changed, so no file status comes along either.
        EXPECT_EQ(Only(replies, "getfilestats:"), Messages{});
        EXPECT_EQ(bob->TryFileMod().code, 214);
    }
    EXPECT_EQ(Only(Exchange({"releaselock"}), "releaselock"),
              Messages{"releaselock:OK;" + IDOf("anna")});
    EXPECT_EQ(bob->TryFileMod().code, 200);
}

// The "clfile:" notices of the exchange, in order.
Messages FileNotices(const Messages& messages) {
    // Each has the form "clfile:<ID>;1" when that client holds the current phrase file and ";0"
    // when it does not.
    return Only(messages, "clfile:");
}

// Follows three workstations through downloads, an upload and a restore. Notices come for the
// clients whose state changed, while "cllist" gives the state of all three, so the two are checked
// against each other.
TEST_F(PhraseFileRecoveryTest, WhoHoldsTheCurrentFileFollowsUploadsDownloadsAndRestores) {
    WriteFile(server.DefaultPhraseFile(), "version 1");
    WriteBackup(kOldBackup, "version 0", 1);
    auto anna = Registered(server, "anna");
    auto bob = Registered(server, "bob");
    auto carl = Registered(server, "carl");
    const std::string a = IDOf("anna"), b = IDOf("bob"), c = IDOf("carl");
    Exchange({});  // the registrations
    EXPECT_EQ(FileNotices(Exchange({"cllist"})),
              (Messages{"clfile:" + a + ";0", "clfile:" + b + ";0", "clfile:" + c + ";0"}));
    for (auto* workstation : {anna.get(), bob.get(), carl.get()})
        ASSERT_EQ(GetFile(*workstation).first, 200);
    EXPECT_EQ(FileNotices(Exchange({})),
              (Messages{"clfile:" + a + ";1", "clfile:" + b + ";1", "clfile:" + c + ";1"}));

    ASSERT_EQ(anna->TryFileMod().code, 200);
    ASSERT_EQ(anna->Connection().Command("UPDATEFILE").code, 200);
    anna->Connection().WritePayload("version 2");
    ASSERT_EQ(anna->EndFileMod().code, 200);
    // anna is absent because her state stays 1: she held version 1 and now holds the version she
    // sent.
    EXPECT_EQ(FileNotices(Exchange({})), (Messages{"clfile:" + b + ";0", "clfile:" + c + ";0"}))
        << "the uploader holds what it sent";
    ASSERT_EQ(GetFile(*bob).first, 200);
    EXPECT_EQ(FileNotices(Exchange({})), Messages{"clfile:" + b + ";1"});
    // The 234 changes nothing for bob, so the next exchange brings carl's notice alone.
    ASSERT_EQ(GetFile(*bob).first, 234);
    ASSERT_EQ(GetFile(*carl).first, 200);
    EXPECT_EQ(FileNotices(Exchange({})), Messages{"clfile:" + c + ";1"});
    EXPECT_EQ(FileNotices(Exchange({"cllist"})),
              (Messages{"clfile:" + a + ";1", "clfile:" + b + ";1", "clfile:" + c + ";1"}));

    // Unlike after an upload, nobody holds the new content, so anna's state falls to 0 along with
    // the others.
    EXPECT_EQ(FileNotices(Exchange({"restorebackup:" + kOldBackup})),
              (Messages{"clfile:" + a + ";0", "clfile:" + b + ";0", "clfile:" + c + ";0"}));
    ASSERT_EQ(GetFile(*anna).first, 200);
    EXPECT_EQ(FileNotices(Exchange({})), Messages{"clfile:" + a + ";1"});
}

}  // namespace
}  // namespace vnt::test
