// SPDX-License-Identifier: GPL-3.0-or-later
// The real vntserver killed (SIGKILL) in the middle of an upload and in the middle of a backup:
// the phrase file and the whole backups survive, and the next start removes what the killed
// run left half written.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/ServerTraffic.h"
#include "tests/support/TempFolder.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

// A phrase file of its own folder, kept with the data folder across the killed run and the
// next one.
struct Site {
    Site() { fs::create_directories(phraseFolder); }

    TempFolder data, documents;
    fs::path phraseFolder = documents / "shared";
    fs::path phraseFile = phraseFolder / "team.vtp";
    fs::path backups = phraseFolder / "Vantor Backup";

    ServerOptions Options() const {
        ServerOptions options;
        options.dataDir = data.Path();
        options.documentsDir = documents.Path();
        options.config = {{"File", "Location", phraseFile.string()},
                          {"File", "DoBackup", "1"},
                          {"File", "BackupCount", "10"}};
        return options;
    }
};

// Entries of the folder whose names contain the text.
std::vector<fs::path> Named(const fs::path& folder, const std::string& text) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(text) != std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// True once exactly one entry of the folder contains the text in its name and holds `size`
// bytes.
bool WaitForFileOfSize(const fs::path& folder, const std::string& text, uintmax_t size) {
    return WaitUntil(
        [&] {
            const auto files = Named(folder, text);
            std::error_code error;
            return files.size() == 1 && fs::file_size(files[0], error) == size && !error;
        },
        kReplyTimeout);
}

// The edit lock taken and the upload announced; the payload comes next.
bool UploadStarted(client::WorkstationClient& workstation) {
    return workstation.TryFileMod().code == 200 &&
           workstation.Connection().Command("UPDATEFILE").code == 200;
}

void KillHard(ServerProcess& server) {
    server.Signal(SIGKILL);
    ASSERT_EQ(server.WaitExit(), 128 + SIGKILL);
}

// The content of each backup the rotation counts (a name ending in ".vtp.bak").
std::vector<std::string> BackupContents(const fs::path& folder) {
    std::vector<std::string> contents;
    for (const auto& file : Named(folder, ".vtp.bak")) {
        if (file.filename().string().ends_with(".vtp.bak")) contents.push_back(ReadFile(file));
    }
    std::sort(contents.begin(), contents.end());
    return contents;
}

void WriteOldBackup(const fs::path& file, const std::string& content) {
    WriteFile(file, content);
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24));
}

TEST(KillRecoveryTest, AKillHalfwayThroughAnUploadKeepsTheFileAndTheNextStartCleansUp) {
    Site site;
    WriteFile(site.phraseFile, "old phrases");
    {
        ServerProcess server(site.Options());
        auto anna = Registered(server, "anna");
        ASSERT_TRUE(UploadStarted(*anna));
        const std::string half(50000, 'n');
        const uint32_t length = htonl(static_cast<uint32_t>(2 * half.size()));
        anna->Connection().SendRaw(std::string(reinterpret_cast<const char*>(&length), 4) + half);
        ASSERT_TRUE(WaitForFileOfSize(site.phraseFolder, ".team.vtp.upload-", half.size()));
        KillHard(server);
    }
    EXPECT_EQ(ReadFile(site.phraseFile), "old phrases");
    EXPECT_EQ(BackupContents(site.backups), std::vector<std::string>{})
        << "the backup comes with the replacement, which never happened";
    const auto stale = Named(site.phraseFolder, ".upload-");
    ASSERT_EQ(stale.size(), 1u);

    ServerProcess restarted(site.Options());
    EXPECT_TRUE(restarted.WaitForLog("Left-over temporary file removed: " + stale[0].string()));
    EXPECT_EQ(LeftoverFiles(site.phraseFile), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(site.phraseFile), "old phrases");

    // Uploads work as before in the folder that was cleaned.
    auto bob = Registered(restarted, "bob");
    ASSERT_TRUE(UploadStarted(*bob));
    bob->Connection().WritePayload("new phrases");
    bool failed = true;
    EXPECT_EQ(bob->EndFileMod(&failed).code, 200);
    EXPECT_FALSE(failed);
    EXPECT_EQ(ReadFile(site.phraseFile), "new phrases");
}

// The phrase file is a FIFO here: the backup, made once the upload has arrived, copies what the
// test writes into it and waits for more, which holds the server at a known point in the middle
// of the backup.
TEST(KillRecoveryTest, AKillHalfwayThroughABackupLeavesOnlyWholeBackups) {
    Site site;
    ASSERT_EQ(::mkfifo(site.phraseFile.c_str(), 0644), 0);
    fs::create_directories(site.backups);
    WriteOldBackup(site.backups / "team_1.vtp.bak", "whole backup 1");
    WriteOldBackup(site.backups / "team_2.vtp.bak", "whole backup 2");
    const std::vector<std::string> whole = {"whole backup 1", "whole backup 2"};
    fs::path partial;
    {
        ServerProcess server(site.Options());
        auto anna = Registered(server, "anna");
        ASSERT_TRUE(UploadStarted(*anna));
        anna->Connection().WritePayload("new phrases");
        int fifo = -1;
        ASSERT_TRUE(WaitUntil(
            [&] {
                fifo = ::open(site.phraseFile.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return fifo >= 0;
            },
            kReplyTimeout));
        const std::string half(100, 'h');
        ASSERT_EQ(::write(fifo, half.data(), half.size()), static_cast<ssize_t>(half.size()));
        ASSERT_TRUE(WaitForFileOfSize(site.backups, ".partial-", half.size()));
        partial = Named(site.backups, ".partial-")[0];
        KillHard(server);
        ::close(fifo);
    }
    EXPECT_EQ(BackupContents(site.backups), whole);

    fs::remove(site.phraseFile);
    WriteFile(site.phraseFile, "phrases");
    ServerProcess restarted(site.Options());
    EXPECT_TRUE(restarted.WaitForLog("Left-over temporary file removed: " + partial.string()));
    EXPECT_EQ(Named(site.backups, ".partial-"), std::vector<fs::path>{});
    EXPECT_EQ(BackupContents(site.backups), whole);
}

// Runs the server under strace, which kills it (SIGKILL) as it enters the first of the system
// calls named that touches `path`.
std::vector<std::string> KilledAtFirst(const std::string& calls, const fs::path& path) {
    return {"strace",
            "-f",
            "-qq",
            "-o",
            "/dev/null",
            "-P",
            path.string(),
            "-e",
            "trace=" + calls,
            "-e",
            "inject=" + calls + ":signal=KILL"};
}

ino_t InodeOf(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The backup of an upload is a second name of the file it replaces, made right before the new
// file is renamed over it: killed before the link, between the link and the rename, or after the
// rename, the server leaves the old version whole, as the phrase file or as that backup. (The
// rename itself cannot be told apart for strace: its first name is a temporary one.)
TEST(KillRecoveryTest, ABackupMadeWithoutCopyingKeepsTheOldVersionThroughAKillAtEachStep) {
    const struct Case {
        const char* step;
        std::string calls;
        fs::path Site::*touched;  // what the calls touch
        std::string phraseFileAfter;
        bool backupMade;
    } cases[] = {
        {"before the link", "link,linkat", &Site::phraseFile, "old phrases", false},
        {"after the link, as the backup folder is flushed", "fsync", &Site::backups, "old phrases",
         true},
        {"after the rename, as the phrase file's folder is flushed", "fsync", &Site::phraseFolder,
         "new phrases", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Site site;
        WriteFile(site.phraseFile, "old phrases");
        const ino_t oldVersion = InodeOf(site.phraseFile);
        {
            ServerOptions options = site.Options();
            options.wrapper = KilledAtFirst(c.calls, site.*c.touched);
            ServerProcess server(options);
            auto anna = Registered(server, "anna");
            ASSERT_TRUE(UploadStarted(*anna));
            anna->Connection().WritePayload("new phrases");
            ASSERT_EQ(server.WaitExit(), 128 + SIGKILL);
        }
        EXPECT_EQ(ReadFile(site.phraseFile), c.phraseFileAfter);
        const auto backups = Named(site.backups, ".vtp.bak");
        ASSERT_EQ(backups.size(), c.backupMade ? 1u : 0u);
        if (c.backupMade) {
            EXPECT_EQ(ReadFile(backups[0]), "old phrases");
            EXPECT_EQ(InodeOf(backups[0]), oldVersion) << "the old file itself, not a copy";
        }

        ServerProcess restarted(site.Options());
        EXPECT_EQ(ReadFile(site.phraseFile), c.phraseFileAfter);
        EXPECT_EQ(LeftoverFiles(site.phraseFile), std::vector<std::string>{});
        auto bob = Registered(restarted, "bob");
        ASSERT_TRUE(UploadStarted(*bob));
        bob->Connection().WritePayload("bob's phrases");
        bool failed = true;
        EXPECT_EQ(bob->EndFileMod(&failed).code, 200);
        EXPECT_FALSE(failed);
        std::vector<std::string> versions = BackupContents(site.backups);
        EXPECT_NE(std::find(versions.begin(), versions.end(), c.phraseFileAfter), versions.end());
        EXPECT_NE(std::find(versions.begin(), versions.end(), "old phrases"), versions.end());
    }
}

// A server killed while it rewrites the index of who saved which version leaves the index's
// temporary file in the backup folder; the next start removes it, and only it, as it removes
// the other left-overs.
TEST(KillRecoveryTest, ATemporaryFileOfTheAuthorIndexLeftByAKillIsRemovedAtTheNextStart) {
    Site site;
    WriteFile(site.phraseFile, "old phrases");
    {
        ServerProcess server(site.Options());
        auto anna = Registered(server, "anna");
        ASSERT_TRUE(UploadStarted(*anna));
        anna->Connection().WritePayload("new phrases");
        bool failed = true;
        ASSERT_EQ(anna->EndFileMod(&failed).code, 200);
        KillHard(server);
    }
    const std::string index = ReadFile(site.backups / "authors.txt");
    ASSERT_NE(index.find("anna"), std::string::npos);
    const fs::path leftover = site.backups / ".authors.txt.tmp-999999-0";
    const fs::path other = site.backups / ".notes.txt.tmp-999999-0";
    WriteFile(leftover, "file\tteam.vtp\t2026-01-0");
    WriteFile(other, "not the server's");

    ServerProcess restarted(site.Options());
    EXPECT_TRUE(restarted.WaitForLog("Left-over temporary file removed: " + leftover.string()));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(ReadFile(site.backups / "authors.txt"), index);
}

}  // namespace
}  // namespace vnt::test
