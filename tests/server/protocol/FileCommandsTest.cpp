// SPDX-License-Identifier: GPL-3.0-or-later
// FILESTAT, GETFILE, TRYFILEMOD, UPDATEFILE and ENDFILEMOD through the processor: the replies,
// the follow-ups the connection is asked to carry out, and the file state they change.
#include <sys/stat.h>

#include <algorithm>

#include "server/service/DateTimeFormat.h"
#include "tests/server/protocol/ServiceFixture.h"

namespace vnt::test {
namespace {

using std::chrono::seconds;

// Command lines go through the processor for registered and unregistered clients, and each test
// checks the reply together with what changed behind it. The clients share one phrase file store,
// which remembers who is editing, who uploaded last and when the file last changed; each client's
// entry holds its write access and last download. An upload runs in a fixed order: TRYFILEMOD
// takes the lock, UPDATEFILE asks for the content, and FinishUpload records the result. Time
// stands still unless a test moves it.
class FileCommandsTest : public ServiceFixture {
  protected:
    // Moves the time used for downloads and updates, but not `tick`, which decides when the file's
    // mode is looked at again. Steps that must count as earlier or later need this between them,
    // because equal times count as up to date.
    void Advance() { clock_->now += seconds(1); }
    // The directory comes first because a stream does not create it. The temporary stream closes
    // at the end of its statement, so the content is written before the mode may forbid writing.
    void MakePhraseFile(const std::string& content, mode_t mode = 0644) {
        std::filesystem::create_directories(PhraseFile().parent_path());
        std::ofstream(PhraseFile(), std::ios::binary) << content;
        ::chmod(PhraseFile().c_str(), mode);
    }
};

TEST_F(FileCommandsTest, UnregisteredConnectionsGetTheNormalReplyExceptForDownloadAndUpload) {
    StartService();
    // The file is read-only, yet FILESTAT below still answers 210 and TRYFILEMOD 200: without a
    // registration these replies say nothing about the file's state.
    MakePhraseFile("x", 0444);
    TestClient client;
    struct Case {
        std::string line, reply;
    };
    const Case cases[] = {
        {"FILESTAT", "210 Ok\r\n"}, {"TRYFILEMOD", "200 Ok\r\n"}, {"ENDFILEMOD", "200 Ok\r\n"},
        {"GETFILE", "235 Ok\r\n"},  {"UPDATEFILE", "235 Ok\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandResult result = Run(client, c.line);
        EXPECT_EQ(result.output, c.reply);
        EXPECT_EQ(result.followUp, FollowUp::None);
    }
    EXPECT_TRUE(Logged("TCP IN -> TRYFILEMOD (192.0.2.10)"));
    // The 200 for TRYFILEMOD was only a reply; no lock was taken.
    EXPECT_EQ(service_->PhraseFile().Store().EditingBy(), "");
}

TEST_F(FileCommandsTest, FileStatTellsFreeBusyOrReadOnly) {
    StartService();
    MakePhraseFile("content");
    TestClient anna, bob;
    ASSERT_EQ(Register(anna, "anna"), "232 Ok\r\n");
    ASSERT_EQ(Register(bob, "bob"), "232 Ok\r\n");
    EXPECT_EQ(Reply(anna, "FILESTAT"), "210 Ok\r\n");
    ASSERT_EQ(Reply(bob, "TRYFILEMOD"), "200 Ok\r\n");
    // Others get the holder's ID on a second line, while the holder itself is told the file is
    // free.
    EXPECT_EQ(Reply(anna, "FILESTAT"), "214 Ok\r\n" + IDOf("bob") + "\r\n");
    EXPECT_EQ(Reply(bob, "FILESTAT"), "210 Ok\r\n");
    ::chmod(PhraseFile().c_str(), 0444);
    // Without a new tick the change of mode would go unnoticed. Bob still holds the lock, so the
    // 212 that follows shows that read-only comes before busy in FILESTAT; TRYFILEMOD decides the
    // other way round.
    ++clock_->tick;
    EXPECT_EQ(Reply(anna, "FILESTAT"), "212 Ok\r\n");
    EXPECT_TRUE(service_->PhraseFile().Store().IsReadOnly());
    ::chmod(PhraseFile().c_str(), 0644);
    ++clock_->tick;
    // Bob asks here because Anna would be told 214 again: his lock was not released.
    EXPECT_EQ(Reply(bob, "FILESTAT"), "210 Ok\r\n");
}

TEST_F(FileCommandsTest, FileStatsWithinOneTickShareOneLookAtTheFile) {
    StartService();
    MakePhraseFile("content");
    TestClient anna;
    ASSERT_EQ(Register(anna, "anna"), "232 Ok\r\n");
    // Starts a fresh tick, so the next FILESTAT looks at the writable file and its result is the
    // one shared below.
    ++clock_->tick;
    EXPECT_EQ(Reply(anna, "FILESTAT"), "210 Ok\r\n");
    ::chmod(PhraseFile().c_str(), 0444);
    EXPECT_EQ(Reply(anna, "FILESTAT"), "210 Ok\r\n");  // the same millisecond
    ++clock_->tick;
    EXPECT_EQ(Reply(anna, "FILESTAT"), "212 Ok\r\n");
    // A new location is looked at at once.
    const std::filesystem::path other = temp_ / "other.vtp";
    std::ofstream(other) << "x";
    // The tick is still the one that gave 212, so the 210 below can only come from a new look, at
    // the writable other.vtp.
    service_->PhraseFile().Store().SetFileLocation(other.string());
    EXPECT_EQ(Reply(anna, "FILESTAT"), "210 Ok\r\n");
}

TEST_F(FileCommandsTest, GetFileSendsOnlyWhatChangedUnlessReloaded) {
    StartService();
    TestClient anna;
    ASSERT_EQ(Register(anna, "anna"), "232 Ok\r\n");
    Advance();
    const CommandResult first = Run(anna, "GETFILE");
    EXPECT_EQ(first.output, "200 Ok\r\n");
    EXPECT_EQ(first.followUp, FollowUp::SendFile);
    EXPECT_EQ(first.file, PhraseFile());
    // The download is recorded when the command is answered, before the follow-up has sent any
    // content.
    EXPECT_EQ(EntryOf(IDOf("anna")).LastDownload, clock_->now);
    EXPECT_TRUE(Logged("Client is requesting the phrase file: " + IDOf("anna")));
    EXPECT_TRUE(Logged("The last phrase file update was: " +
                       FormatProcessDateTime(service_->PhraseFile().Store().LastFileUpdate())));

    Advance();
    struct Case {
        std::string line, reply;
        FollowUp followUp;
    };
    // The rows run in order for one client that already has the current file. The command word
    // ignores case but RELOAD does not, so "getfile reload" is a plain request. Doubled spaces
    // leave RELOAD as the first parameter, and what follows it is ignored.
    const Case cases[] = {
        {"GETFILE", "234 Ok\r\n", FollowUp::None},
        {"GETFILE RELOAD", "200 Ok\r\n", FollowUp::SendFile},
        {"getfile reload", "234 Ok\r\n", FollowUp::None},
        {"GETFILE  RELOAD  extra", "200 Ok\r\n", FollowUp::SendFile},
        {"GETFILE", "234 Ok\r\n", FollowUp::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandResult result = Run(anna, c.line);
        EXPECT_EQ(result.output, c.reply);
        EXPECT_EQ(result.followUp, c.followUp);
    }
}

TEST_F(FileCommandsTest, UploaderGetsTheOldAnswerUntilItReconnects) {
    StartService();
    TestClient anna, bob;
    ASSERT_EQ(Register(anna, "anna"), "232 Ok\r\n");
    ASSERT_EQ(Register(bob, "bob"), "232 Ok\r\n");
    Advance();
    ASSERT_EQ(Reply(anna, "GETFILE"), "200 Ok\r\n");
    ASSERT_EQ(Reply(bob, "GETFILE"), "200 Ok\r\n");
    ASSERT_EQ(Reply(anna, "TRYFILEMOD"), "200 Ok\r\n");
    Advance();
    const CommandResult upload = Run(anna, "UPDATEFILE");
    ASSERT_EQ(upload.followUp, FollowUp::ReceiveFile);
    // No error text means the content arrived. The empty reply means that nothing more is sent to
    // the client, unlike the 256 after a failure.
    EXPECT_EQ(processor_->FinishUpload(upload, std::nullopt), "");
    EXPECT_EQ(service_->PhraseFile().Store().LastEditor(), IDOf("anna"));
    Advance();

    // Anna's last download is one second older than the update, just like Bob's; she is refused
    // only because the update was her own.
    EXPECT_EQ(Reply(anna, "GETFILE"), "234 Ok\r\n");
    EXPECT_EQ(Reply(bob, "GETFILE"), "200 Ok\r\n");
    EXPECT_TRUE(Logged("The last phrase file editor was: \"" + IDOf("anna")));

    // Nothing is uploaded between here and the last GETFILE, so the new session alone turns the
    // 234 into a 200.
    processor_->OnDisconnect(anna.session);
    TestClient annaAgain;
    ASSERT_EQ(Register(annaAgain, "anna"), "232 Ok\r\n");
    EXPECT_EQ(Reply(annaAgain, "GETFILE"), "200 Ok\r\n");
}

TEST_F(FileCommandsTest, UpdateOnStartOnlyHoldsChangesBackFromReadersWithoutWriteAccess) {
    StartService("[Clients]\r\nUpdateFileOnStartOnly=1\r\n");
    TestClient reader, writer, uploader, newcomer;
    ASSERT_EQ(Register(reader, "reader"), "232 Ok\r\n");
    ASSERT_EQ(Register(writer, "writer"), "232 Ok\r\n");
    ASSERT_EQ(Register(uploader, "uploader"), "232 Ok\r\n");
    // The entry exists only after registering, so write access is taken away afterwards. The
    // writer and the uploader keep what registration gave them.
    EntryOf(IDOf("reader")).CanWrite = false;
    Advance();
    ASSERT_EQ(Reply(reader, "GETFILE"), "200 Ok\r\n");  // never downloaded yet
    ASSERT_EQ(Reply(writer, "GETFILE"), "200 Ok\r\n");
    ASSERT_EQ(Reply(uploader, "TRYFILEMOD"), "200 Ok\r\n");
    Advance();
    // FinishUpload sets the update time one second after the reader's and writer's downloads. Both
    // copies are now old, so their different answers below come from write access alone.
    processor_->FinishUpload(Run(uploader, "UPDATEFILE"), std::nullopt);
    Advance();

    EXPECT_EQ(Reply(reader, "GETFILE"), "234 Ok\r\n");
    EXPECT_EQ(Reply(writer, "GETFILE"), "200 Ok\r\n");
    ASSERT_EQ(Register(newcomer, "newcomer"), "232 Ok\r\n");
    EntryOf(IDOf("newcomer")).CanWrite = false;
    // A first download counts as the start, so this client gets the file even without write
    // access.
    EXPECT_EQ(Reply(newcomer, "GETFILE"), "200 Ok\r\n");
    EXPECT_EQ(Reply(reader, "GETFILE RELOAD"), "200 Ok\r\n");
}

TEST_F(FileCommandsTest, OtherFileModesAnswerWithoutTheContent) {
    StartService();
    TestClient anna;
    ASSERT_EQ(Register(anna, "anna"), "232 Ok\r\n");
    Advance();  // a mode change counts as a change of the file
    service_->PhraseFile().Store().SetFileNetMode(1);
    const CommandResult pathReply = Run(anna, "GETFILE");
    EXPECT_EQ(pathReply.output, "260 Ok\r\n" + PhraseFile().string() + "\r\n");
    EXPECT_EQ(pathReply.followUp, FollowUp::None);
    // The reply in mode 1 counted as a download at the current time. Changing the mode at that
    // same time would look up to date, and GETFILE would answer 234.
    Advance();
    service_->PhraseFile().Store().SetFileNetMode(2);
    const CommandResult modeReply = Run(anna, "GETFILE");
    EXPECT_EQ(modeReply.output, "261 Ok\r\n");
    // The reply carries no content but is still recorded as a download.
    EXPECT_EQ(EntryOf(IDOf("anna")).LastDownload, clock_->now);
}

TEST_F(FileCommandsTest, TryFileModDecidesBusyReadOnlyWriteAccess) {
    struct Case {
        const char* name;
        int mode;
        bool otherHoldsLock;
        bool readOnly;
        bool canWrite;
        std::string reply;
        std::string logged;
        bool takesLock;
    };
    // Busy is decided before read-only, as the row with both gives 214. Modes 1 and 2 let a client
    // take the lock from its holder, but write access is still required, so the last row gives 221
    // and leaves the lock with the other client.
    const Case cases[] = {
        {"free", 0, false, false, true, "200 Ok\r\n", "TCP OUT -> OK (192.0.2.10)", true},
        {"busy in mode 0", 0, true, false, true, "214 Ok\r\n", "TCP OUT -> FILEBUSY (192.0.2.10)",
         false},
        {"busy and read-only", 0, true, true, true, "214 Ok\r\n",
         "TCP OUT -> FILEBUSY (192.0.2.10)", false},
        {"read-only", 0, false, true, true, "212 Ok\r\n", "TCP OUT -> FILEREADONLY (192.0.2.10)",
         false},
        {"no write access", 0, false, false, false, "221 Ok\r\n", "TCP OUT -> NOWRITE (192.0.2.10)",
         false},
        {"take-over in mode 1", 1, true, false, true, "200 Ok\r\n", "TCP OUT -> OK (192.0.2.10)",
         true},
        {"take-over in mode 2", 2, true, false, true, "200 Ok\r\n", "TCP OUT -> OK (192.0.2.10)",
         true},
        {"mode 1 without write access", 1, true, false, false, "221 Ok\r\n",
         "TCP OUT -> NOWRITE (192.0.2.10)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own service because the mode is given in the settings it starts with.
        StartService("[File]\r\nFileMode=" + std::to_string(c.mode) + "\r\n");
        MakePhraseFile("x", c.readOnly ? 0444 : 0644);
        // The file was made after the service started, so the store has to read its mode now for
        // the read-only rows.
        service_->PhraseFile().Store().UpdateReadOnly();
        TestClient anna, other("192.0.2.99");
        ASSERT_EQ(Register(anna, "anna"), "232 Ok\r\n");
        ASSERT_EQ(Register(other, "other"), "232 Ok\r\n");
        if (c.otherHoldsLock) {
            // The lock is set directly, under the server lock, because a TRYFILEMOD from the other
            // client would be refused in the row where the file is also read-only.
            std::unique_lock guard(service_->Registry().ServerLock());
            service_->PhraseFile().Store().SetEditingBy(IDOf("other"));
        }
        EntryOf(IDOf("anna")).CanWrite = c.canWrite;
        EXPECT_EQ(Reply(anna, "TRYFILEMOD"), c.reply);
        EXPECT_TRUE(Logged(c.logged));
        const std::string holder = c.otherHoldsLock ? IDOf("other") : "";
        // A refusal must leave the lock as it was: with the other client, or with nobody.
        EXPECT_EQ(service_->PhraseFile().Store().EditingBy(), c.takesLock ? IDOf("anna") : holder);
        EXPECT_EQ(Reply(anna, "TRYFILEMOD"), c.reply) << "asking again changes nothing";
        ::chmod(PhraseFile().c_str(), 0644);
        service_->ServiceStop();
        service_.reset();
    }
}

TEST_F(FileCommandsTest, UpdateFileNeedsTheLockAndRecordsTheUploader) {
    StartService();
    MakePhraseFile("old");
    TestClient anna, bob;
    ASSERT_EQ(Register(anna, "anna"), "232 Ok\r\n");
    ASSERT_EQ(Register(bob, "bob"), "232 Ok\r\n");
    // Nobody holds the lock here, and below Bob does; Anna gets the same 235 both times, so being
    // registered is not enough to upload.
    EXPECT_EQ(Reply(anna, "UPDATEFILE"), "235 Ok\r\n");
    ASSERT_EQ(Reply(bob, "TRYFILEMOD"), "200 Ok\r\n");
    const CommandResult refused = Run(anna, "UPDATEFILE");
    EXPECT_EQ(refused.output, "235 Ok\r\n");
    EXPECT_EQ(refused.followUp, FollowUp::None);
    // Both refusals came from this address, so neither may have left the line that marks an
    // accepted upload.
    EXPECT_FALSE(Logged("TCP IN -> UPDATEFILE (192.0.2.10)"));

    Advance();
    const CommandResult accepted = Run(bob, "UPDATEFILE");
    EXPECT_EQ(accepted.output, "") << "the reply follows the backup";
    EXPECT_EQ(accepted.followUp, FollowUp::ReceiveFile);
    EXPECT_EQ(accepted.file, PhraseFile());
    EXPECT_EQ(accepted.clientID, IDOf("bob"));
    EXPECT_TRUE(Logged("TCP IN -> UPDATEFILE (192.0.2.10)"));
    EXPECT_EQ(processor_->BeginUpload(), "200 Ok\r\n");
    const std::vector<std::string> log = LogMessages();
    const auto at = std::find(log.begin(), log.end(), "TCP IN -> UPDATEFILE (192.0.2.10)");
    // The entry after the match is read next, so there must be one; a missing match gives a
    // distance of 0 and stops here too.
    ASSERT_GE(log.end() - at, 2);
    EXPECT_EQ(at[1], "Getting file...");
    EXPECT_FALSE(Logged("Creating backup file...")) << "the backup waits for the whole file";
}

TEST_F(FileCommandsTest, FailedUploadIsReportedWith256AndStillCountsAsAnUpdate) {
    StartService();
    TestClient anna;
    ASSERT_EQ(Register(anna, "anna"), "232 Ok\r\n");
    ASSERT_EQ(Reply(anna, "TRYFILEMOD"), "200 Ok\r\n");
    const CommandResult upload = Run(anna, "UPDATEFILE");
    // Separates the command from the end of the upload, so the check of LastFileUpdate shows that
    // the time recorded is that of FinishUpload.
    Advance();
    EXPECT_EQ(processor_->FinishUpload(upload, std::string("Connection Closed Gracefully.")),
              "256 Ok\r\n");
    EXPECT_TRUE(Logged("Error recieving file: Connection Closed Gracefully."));
    EXPECT_EQ(service_->PhraseFile().Store().LastEditor(), IDOf("anna"));
    EXPECT_EQ(service_->PhraseFile().Store().LastFileUpdate(), clock_->now);
    EXPECT_EQ(service_->PhraseFile().Store().EditingBy(), IDOf("anna"));  // the lock stays
}

TEST_F(FileCommandsTest, EndFileModReleasesOnlyTheOwnLock) {
    StartService();
    TestClient anna, bob;
    ASSERT_EQ(Register(anna, "anna"), "232 Ok\r\n");
    ASSERT_EQ(Register(bob, "bob"), "232 Ok\r\n");
    ASSERT_EQ(Reply(anna, "TRYFILEMOD"), "200 Ok\r\n");
    // Bob holds nothing and still gets 200; only the store shows that his command left Anna's lock
    // alone.
    EXPECT_EQ(Reply(bob, "ENDFILEMOD"), "200 Ok\r\n");
    EXPECT_EQ(service_->PhraseFile().Store().EditingBy(), IDOf("anna"));
    // Discards the messages from registering and locking, as the comparison below expects exactly
    // one.
    ManagerMessages();
    EXPECT_EQ(Reply(anna, "ENDFILEMOD"), "200 Ok\r\n");
    EXPECT_EQ(service_->PhraseFile().Store().EditingBy(), "");
    EXPECT_EQ(ManagerMessages(), std::vector<std::string>{"getfilestats:0;"});
    EXPECT_EQ(Reply(bob, "TRYFILEMOD"), "200 Ok\r\n");
}

TEST_F(FileCommandsTest, SendFailureMarksTheFileReadOnlyAndTellsTheManager) {
    StartService();
    ManagerMessages();
    // The test changes no file mode, so the read-only flag comes from the failure itself. The
    // manager's message ends in 1 here, against 0 after the lock was released above.
    processor_->SendFailed();
    EXPECT_TRUE(service_->PhraseFile().Store().IsReadOnly());
    EXPECT_EQ(ManagerMessages(), std::vector<std::string>{"getfilestats:1;"});
}

}  // namespace
}  // namespace vnt::test
