// SPDX-License-Identifier: GPL-3.0-or-later
// An upload whose edit lock is taken away while its payload is on the way, against the real
// vntserver: whatever releases the lock (the administrator, the manager naming the holder, a
// restore after a release) and whatever happens next, the late payload replaces nothing, and
// every version that was stored stays as the phrase file or as a backup.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "adminsocket/SocketChannel.h"
#include "tests/integration/tcp/WorkstationFiles.h"
#include "tests/support/ServerTraffic.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;
using Messages = std::vector<std::string>;

// The contents all differ, so that Kept() can tell from a text alone which version survived.
const std::string kOriginal = "version 1, as the day began";
const std::string kLate = "anna's version, which arrives too late";
const std::string kBobs = "bob's version, saved after the release";
const std::string kRestored = "the version the administrator restored";
const std::string kOldBackup = "phrases_2026.01.01 10-00-00.vtp.bak";

// A server with its phrase file, an old backup and the administrator's connection.
struct Office {
    // Connects the administrator, then lays out the phrase file and one backup that is two days
    // old. Relies on `server` being declared before `admin`.
    Office() : admin(std::make_unique<SocketChannel>(server.PipePath())) {
        admin.Connect(kReplyTimeout);
        WriteFile(server.DefaultPhraseFile(), kOriginal);
        WriteFile(BackupFolder() / kOldBackup, kRestored);
        fs::last_write_time(BackupFolder() / kOldBackup,
                            fs::file_time_type::clock::now() - std::chrono::hours(48));
    }

    fs::path BackupFolder() const {
        return server.DefaultPhraseFile().parent_path() / "Vantor Backup";
    }
    // The phrase file's content first, then every backup's.
    std::vector<std::string> Versions() const {
        // Reads the disk anew on each call, so the result reflects the moment of the question.
        std::vector<std::string> versions = {ReadFile(server.DefaultPhraseFile())};
        for (const std::string& backup : BackupContents(BackupFolder())) versions.push_back(backup);
        return versions;
    }
    // Does not say where the version was found: as the phrase file or as a backup counts alike.
    bool Kept(const std::string& content) const {
        const auto versions = Versions();
        return std::find(versions.begin(), versions.end(), content) != versions.end();
    }
    // The one reply of the exchange that starts with the prefix.
    std::string ReplyTo(const std::string& command, std::string_view prefix) {
        // Without a match this text is returned, which equals no real reply and so fails the
        // comparison. With several matches the last one wins.
        std::string found = "<none>";
        for (const std::string& message : session.Exchange({command}))
            if (message.starts_with(prefix)) found = message;
        return found;
    }

    ServerProcess server;
    AdminClient admin;
    AdminSession session{admin, kReplyTimeout};
    // Lets a case keep a workstation connected after its lambda has returned. It is declared after
    // the server and therefore disconnects before the server is destroyed.
    std::unique_ptr<client::WorkstationClient> lockHolder;  // stays connected
};

// Each case stops anna's upload halfway, lets `meanwhile` take her lock and change the file, then
// sends the rest. The cases differ in who releases the lock and in what is stored before her
// second half arrives.
TEST(ReleasedLockUploadTest, APayloadThatArrivesAfterItsLockWasReleasedReplacesNothing) {
    const struct Case {
        const char* what;
        // Runs between the two halves of anna's payload and must take the lock away from her.
        std::function<void(Office&)> meanwhile;
        std::string phraseFileAfter;
        std::vector<std::string> kept;
        // 200 where the lock is free at the end, 214 where bob still holds it.
        int annaAsksForTheLock;  // the reply to anna's TRYFILEMOD afterwards
    } cases[] = {
        {"the administrator releases the lock, bob saves",
         [](Office& t) {
             EXPECT_EQ(t.ReplyTo("releaselock", "releaselock"), "releaselock:OK;" + IDOf("anna"));
             auto bob = Registered(t.server, "bob");
             EXPECT_TRUE(Upload(*bob, kBobs));
         },
         kBobs,
         {kOriginal, kRestored},
         200},
        {"the manager releases the lock it saw anna hold, bob saves and keeps the lock",
         [](Office& t) {
             EXPECT_EQ(t.ReplyTo("releaselock:" + IDOf("anna"), "releaselock"),
                       "releaselock:OK;" + IDOf("anna"));
             auto bob = Registered(t.server, "bob");
             ASSERT_EQ(bob->TryFileMod().code, 200);
             ASSERT_EQ(bob->Connection().Command("UPDATEFILE").code, 200);
             bob->Connection().WritePayload(kBobs);
             // The command follows the payload on the same connection, so its answer comes after
             // the payload has been dealt with. That makes sure bob's version is in place before
             // anna goes on.
             ASSERT_EQ(bob->Connection().Command("FILESTAT").code, 210) << "stored, lock held";
             // Otherwise bob would be destroyed with the lambda, and his disconnect would release
             // the lock that this case needs held.
             t.lockHolder = std::move(bob);
         },
         kBobs,
         {kOriginal, kRestored},
         214},
        {"the administrator releases the lock and restores a backup",
         [](Office& t) {
             EXPECT_EQ(t.ReplyTo("releaselock", "releaselock"), "releaselock:OK;" + IDOf("anna"));
             EXPECT_EQ(t.ReplyTo("restorebackup:" + kOldBackup, "restorebackup:"),
                       "restorebackup:OK");
         },
         kRestored,
         {kOriginal},
         200},
        {"a release, a restore, then bob saves",
         [](Office& t) {
             EXPECT_EQ(t.ReplyTo("releaselock", "releaselock"), "releaselock:OK;" + IDOf("anna"));
             EXPECT_EQ(t.ReplyTo("restorebackup:" + kOldBackup, "restorebackup:"),
                       "restorebackup:OK");
             auto bob = Registered(t.server, "bob");
             EXPECT_TRUE(Upload(*bob, kBobs));
         },
         kBobs,
         {kOriginal, kRestored},
         200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Office t;
        auto anna = Registered(t.server, "anna");
        ASSERT_EQ(anna->TryFileMod().code, 200);
        ASSERT_EQ(anna->Connection().Command("UPDATEFILE").code, 200);
        // The length goes ahead of the payload, most significant byte first, and announces the
        // whole text although only half follows. For the 38 bytes of kLate it is 0, 0, 0, 38, and
        // the first part has 19 bytes, so the server is left waiting for 19 more.
        const uint32_t length = htonl(static_cast<uint32_t>(kLate.size()));
        const size_t half = kLate.size() / 2;
        anna->Connection().SendRaw(std::string(reinterpret_cast<const char*>(&length), 4) +
                                   kLate.substr(0, half));

        c.meanwhile(t);
        anna->Connection().SendRaw(kLate.substr(half));

        // The failure is reported in reply to the finished payload; the release itself did not
        // break her connection, which the requests below go on using.
        EXPECT_EQ(anna->Connection().ReadReply().code, 256);
        EXPECT_TRUE(t.server.WaitForLog(
            "Error recieving file: The edit lock was released before the file arrived."));
        EXPECT_EQ(ReadFile(t.server.DefaultPhraseFile()), c.phraseFileAfter);
        for (const std::string& version : c.kept) EXPECT_TRUE(t.Kept(version)) << version;
        // Looks through the backups too: the late text must not have been stored there either.
        EXPECT_FALSE(t.Kept(kLate));
        EXPECT_EQ(LeftoverFiles(t.server.DefaultPhraseFile()), std::vector<std::string>{});
        // anna did not store anything, so she is offered what is there now.
        EXPECT_EQ(GetFile(*anna), std::make_pair(200, c.phraseFileAfter));
        // Asked last, because a 200 gives anna the lock.
        EXPECT_EQ(anna->TryFileMod().code, c.annaAsksForTheLock);
    }
}

// The switch governs uploads, not restores: a restore still saves what it replaces, since the
// administrator's step could otherwise not be undone.
TEST(ReleasedLockUploadTest, ARestoreKeepsTheVersionItReplacesWithBackupsSwitchedOff) {
    Office office;
    office.session.Exchange({"setdobackup:0"});
    auto anna = Registered(office.server, "anna");
    EXPECT_TRUE(Upload(*anna, kBobs));
    // bob's text has replaced the original, which is now gone for good: the old backup is the only
    // one in the folder.
    EXPECT_EQ(BackupContents(office.BackupFolder()), std::vector<std::string>{kRestored})
        << "an upload makes no backup while they are off";

    EXPECT_EQ(office.ReplyTo("restorebackup:" + kOldBackup, "restorebackup:"), "restorebackup:OK");
    EXPECT_EQ(ReadFile(office.server.DefaultPhraseFile()), kRestored);
    auto backups = BackupContents(office.BackupFolder());
    // Sorted because the order of the contents is of no interest here. The expected list below is
    // written in sorted order to match.
    std::sort(backups.begin(), backups.end());
    EXPECT_EQ(backups, (std::vector<std::string>{kBobs, kRestored}));
}

}  // namespace
}  // namespace vnt::test
