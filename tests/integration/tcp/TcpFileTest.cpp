// SPDX-License-Identifier: GPL-3.0-or-later
// Download, edit lock and upload of the phrase file against the real vntserver.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "tests/integration/tcp/WorkstationFiles.h"
#include "tests/support/FifoGate.h"
#include "tests/support/ServerTraffic.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

// The server remembers what a connection has already received: the first request gets the file, a
// repeated one 234, and a reload the file again.
TEST(TcpFileTest, DownloadsOnlyWhenChangedOrAskedToReload) {
    ServerProcess server;
    WriteFile(server.DefaultPhraseFile(), "phrases v1");
    auto anna = Registered(server, "anna");
    EXPECT_EQ(GetFile(*anna), std::make_pair(200, std::string("phrases v1")));
    EXPECT_EQ(GetFile(*anna).first, 234);
    EXPECT_EQ(GetFile(*anna, true), std::make_pair(200, std::string("phrases v1")));
    // The lower-case word is not taken as a reload, so the unchanged file is not sent.
    EXPECT_EQ(anna->Connection().Command("GETFILE reload").code, 234) << "RELOAD is exact";
    EXPECT_TRUE(server.WaitForLog("Client is requesting the phrase file: " + IDOf("anna")));
    EXPECT_TRUE(server.WaitForLog("TCP OUT -> file sent (127.0.0.1)"));
}

TEST(TcpFileTest, AMissingPhraseFileIsCreatedAndSentEmpty) {
    ServerProcess server;
    ASSERT_FALSE(fs::exists(server.DefaultPhraseFile()));
    auto anna = Registered(server, "anna");
    // The request itself creates the file; the client gets a normal 200 with no bytes, not an
    // error.
    EXPECT_EQ(GetFile(*anna), std::make_pair(200, std::string()));
    EXPECT_TRUE(fs::exists(server.DefaultPhraseFile()));
    EXPECT_EQ(anna->FileStat().code, 210);
}

// The uploader is left out because she already has what she sent. That knowledge hangs on her
// being the last editor and ends with her connection.
TEST(TcpFileTest, OthersGetTheUploadTheUploaderOnlyAfterReconnecting) {
    ServerProcess server;
    WriteFile(server.DefaultPhraseFile(), "old");
    auto anna = Registered(server, "anna");
    auto bob = Registered(server, "bob");
    ASSERT_EQ(GetFile(*anna).first, 200);
    ASSERT_EQ(GetFile(*bob).first, 200);
    ASSERT_TRUE(Upload(*anna, "new phrases"));
    EXPECT_EQ(ReadFile(server.DefaultPhraseFile()), "new phrases");
    EXPECT_EQ(GetFile(*anna).first, 234);
    EXPECT_EQ(GetFile(*bob), std::make_pair(200, std::string("new phrases")));
    EXPECT_TRUE(server.WaitForLog("The last phrase file editor was: \"" + IDOf("anna")));

    // Destroying the client closes its connection, which the next registration under the same name
    // depends on.
    anna.reset();
    // Its disconnect cleared the last editor: the file comes again.
    auto again = RegisteredAgain(server, "anna");
    EXPECT_EQ(GetFile(*again).first, 200);
}

// With this setting a changed file is withheld from a client that has downloaded once and may not
// write. A first download and an explicit reload are still served.
TEST(TcpFileTest, UpdateOnStartOnlyHoldsChangesBackFromReadersWithoutWriteAccess) {
    ServerProcess server(WithConfig({{"Clients", "UpdateFileOnStartOnly", "1"}}));
    WriteFile(server.DefaultPhraseFile(), "v1");
    auto reader = Registered(server, "reader");
    auto writer = Registered(server, "writer");
    auto uploader = Registered(server, "uploader");
    {
        // The administrator's connection lives only in this block and is closed before the
        // downloads start.
        AdminMonitor manager(server);
        manager.Send("removewrite:" + IDOf("reader"));
    }
    // 221 confirms that the removal has taken effect; the checks below would mean nothing if it
    // were still on its way.
    ASSERT_EQ(reader->Connection().Command("CANWRITE").code, 221);
    EXPECT_EQ(GetFile(*reader).first, 200) << "a first download is always allowed";
    EXPECT_EQ(GetFile(*writer).first, 200);
    ASSERT_TRUE(Upload(*uploader, "v2"));
    EXPECT_EQ(GetFile(*reader).first, 234);
    // The writer is in the same position as the reader except for the write access, so that alone
    // explains the different answers.
    EXPECT_EQ(GetFile(*writer), std::make_pair(200, std::string("v2")));
    EXPECT_EQ(GetFile(*reader, true), std::make_pair(200, std::string("v2")));
}

TEST(TcpFileTest, TheEditLockIsExclusiveOnlyWhenTheServerTransfersTheFile) {
    struct Case {
        int mode;
        int secondReply;
        std::string getReply;
    };
    // In mode 0 the server sends the file, so a second editor gets 214. In modes 1 and 2 it does
    // not, both get 200, and GETFILE answers with a code of its own.
    const Case cases[] = {{0, 214, "200 Ok"}, {1, 200, "260 Ok"}, {2, 200, "261 Ok"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        ServerProcess server(WithConfig({{"File", "FileMode", std::to_string(c.mode)}}));
        auto anna = Registered(server, "anna");
        auto bob = Registered(server, "bob");
        ASSERT_EQ(anna->TryFileMod().code, 200);
        EXPECT_EQ(bob->TryFileMod().code, c.secondReply);
        if (c.mode == 0) {
            std::string holder;
            EXPECT_EQ(bob->FileStat(&holder).code, 214);
            EXPECT_EQ(holder, IDOf("anna"));
            EXPECT_TRUE(server.WaitForLog("TCP OUT -> FILEBUSY (127.0.0.1)"));
        }
        // Sent as a plain line, because the answer is one line here, or two in mode 1 where the
        // path follows and must be read as well.
        bob->Connection().SendLine("GETFILE");
        EXPECT_EQ(bob->Connection().ReadLine(), c.getReply);
        if (c.mode == 1) {
            EXPECT_EQ(bob->Connection().ReadLine(), server.DefaultPhraseFile().string());
        }
    }
}

// The missing write permission shows in the status and in the refused lock. Restoring it while the
// server runs is enough to make the file editable again.
TEST(TcpFileTest, AReadOnlyPhraseFileIsNeitherLockedNorWritten) {
    ServerProcess server;
    WriteFile(server.DefaultPhraseFile(), "protected");
    ::chmod(server.DefaultPhraseFile().c_str(), 0444);
    auto anna = Registered(server, "anna");
    EXPECT_EQ(anna->FileStat().code, 212);
    EXPECT_EQ(anna->TryFileMod().code, 212);
    EXPECT_TRUE(server.WaitForLog("TCP OUT -> FILEREADONLY (127.0.0.1)"));
    // No lock was granted, so the upload is refused for that reason, with 235 and not 212.
    EXPECT_EQ(anna->Connection().Command("UPDATEFILE").code, 235);
    ::chmod(server.DefaultPhraseFile().c_str(), 0644);
    // Status questions within one millisecond share one look at the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The pause above makes sure that this question is not answered from the look taken while the
    // file was still read-only.
    EXPECT_EQ(anna->FileStat().code, 210);
    EXPECT_EQ(anna->TryFileMod().code, 200);
}

TEST(TcpFileTest, WithoutWriteAccessTheLockIsRefused) {
    ServerProcess server(WithConfig({{"Clients", "DefaultWriteAccess", "0"}}));
    auto anna = Registered(server, "anna");
    EXPECT_EQ(anna->TryFileMod().code, 221);
    EXPECT_TRUE(server.WaitForLog("TCP OUT -> NOWRITE (127.0.0.1)"));
}

// After a refused UPDATEFILE the connection must go on reading commands. If the server took the
// next bytes for a length, the FILESTAT behind it would be swallowed.
TEST(TcpFileTest, UpdateFileWithoutTheLockReadsNothing) {
    ServerProcess server;
    WriteFile(server.DefaultPhraseFile(), "untouched");
    auto anna = Registered(server, "anna");
    auto& connection = anna->Connection();
    // The bytes after the command are lines again, since no payload is expected.
    connection.SendRaw("UPDATEFILE\r\nFILESTAT\r\n");
    EXPECT_EQ(connection.ReadLine(), "235 Ok");
    EXPECT_EQ(connection.ReadLine(), "210 Ok");
    // A connection that never registered gets the same refusal.
    auto stranger = RawConnection(server);
    EXPECT_EQ(stranger->Command("UPDATEFILE").code, 235);
    EXPECT_EQ(ReadFile(server.DefaultPhraseFile()), "untouched");
}

// A length of zero is a valid upload and not a cut-off one: the file stays in place with no
// content.
TEST(TcpFileTest, AnEmptyUploadEmptiesThePhraseFile) {
    ServerProcess server;
    WriteFile(server.DefaultPhraseFile(), "something");
    auto anna = Registered(server, "anna");
    ASSERT_TRUE(Upload(*anna, ""));
    EXPECT_TRUE(fs::exists(server.DefaultPhraseFile()));
    EXPECT_EQ(fs::file_size(server.DefaultPhraseFile()), 0u);
    EXPECT_TRUE(server.WaitForLog("File received. Saving..."));
}

TEST(TcpFileTest, AnUploadCutOffLeavesThePhraseFileUnchanged) {
    ServerProcess server;
    WriteFile(server.DefaultPhraseFile(), "the old content");
    {
        auto anna = Registered(server, "anna");
        ASSERT_EQ(anna->TryFileMod().code, 200);
        ASSERT_EQ(anna->Connection().Command("UPDATEFILE").code, 200);
        // The length bytes stand for 4,096, but only 1,000 bytes follow. The explicit 4 is needed
        // because a string built from the bare literal would end at its first zero byte.
        anna->Connection().SendRaw(std::string("\0\0\x10\0", 4) + std::string(1000, 'n'));
        // Closes the sending side only, so the server sees the end of the data while the reply can
        // still come back.
        anna->Connection().ShutdownSending();
        // A half-closed client still reads the failure.
        EXPECT_EQ(anna->Connection().ReadLine(), "256 Ok");
        EXPECT_TRUE(anna->Connection().ServerClosed());
    }
    EXPECT_TRUE(server.WaitForLog("Error recieving file: Connection Closed Gracefully."));
    EXPECT_EQ(ReadFile(server.DefaultPhraseFile()), "the old content");
    EXPECT_TRUE(LeftoverFiles(server.DefaultPhraseFile()).empty());
    auto bob = Registered(server, "bob");
    // Retried, because the server notices the disconnect in its own time and the first attempts
    // may still find the lock held.
    EXPECT_TRUE(WaitUntil([&] { return bob->TryFileMod().code == 200; }, kReplyTimeout))
        << "the disconnect released the lock";
}

// Four bytes of FF are -1 as a signed number. The payload then has no announced end, and the
// client's closing of its sending side completes the file, where after a positive length it would
// be a failure.
TEST(TcpFileTest, ANegativeLengthUploadRunsUntilTheClientCloses) {
    ServerProcess server;
    WriteFile(server.DefaultPhraseFile(), "old");
    const std::string content = RandomBytes(300000, 1);
    {
        auto anna = Registered(server, "anna");
        ASSERT_EQ(anna->TryFileMod().code, 200);
        ASSERT_EQ(anna->Connection().Command("UPDATEFILE").code, 200);
        anna->Connection().SendRaw(std::string("\xFF\xFF\xFF\xFF") + content);
        anna->Connection().ShutdownSending();
        EXPECT_TRUE(anna->Connection().ServerClosed());
    }
    // No reply to the upload is read here, so the file is polled until the content is there.
    EXPECT_TRUE(
        WaitUntil([&] { return ReadFile(server.DefaultPhraseFile()) == content; }, kReplyTimeout));
    EXPECT_TRUE(LeftoverFiles(server.DefaultPhraseFile()).empty());
}

// Sends 96 MiB up and down again and watches the server's peak memory. An increase below 32 MiB
// means that the file is passed on in pieces and not held whole.
TEST(TcpFileTest, LargeFilesTravelWholeAndTheServerMemoryStaysFlat) {
    ServerProcess server;
    const std::string content = RandomBytes(96 * 1024 * 1024, 2);
    // VmHWM is the highest resident size the process has reached, in kB. It does not fall when
    // memory is freed, so a short peak between two readings is seen too.
    auto peakKilobytes = [&server] {
        std::ifstream status("/proc/" + std::to_string(server.Pid()) + "/status");
        for (std::string line; std::getline(status, line);) {
            // Skips the six characters of "VmHWM:"; stol passes over the blanks and stops at the
            // unit.
            if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
        }
        return 0L;
    };
    auto anna = Registered(server, "anna");
    auto bob = Registered(server, "bob");
    // Read after both registrations, so that their cost is not counted against the transfer.
    const long before = peakKilobytes();
    ASSERT_TRUE(Upload(*anna, content));
    EXPECT_LT(peakKilobytes() - before, 32 * 1024) << "the upload went through memory";
    const auto [code, received] = GetFile(*bob);
    EXPECT_EQ(code, 200);
    // Compared inside EXPECT_TRUE so that a failure does not print the whole content.
    EXPECT_TRUE(received == content);
    EXPECT_LT(peakKilobytes() - before, 32 * 1024) << "the download went through memory";
}

// An upload in progress, whether its payload waits for the network or its backup for the disk
// (the phrase file is a named pipe the test opens later), holds up no other client; the others
// then get the new file whole.
TEST(TcpFileTest, AnUploadInProgressHoldsUpNoOtherClient) {
    ServerProcess server;
    WriteFile(server.DefaultPhraseFile(), "old");
    auto anna = Registered(server, "anna");
    auto bob = Registered(server, "bob");
    // bob now has the old file, so the 234 answers below mean that he is told of no change while
    // the upload is unfinished.
    ASSERT_EQ(GetFile(*bob).first, 200);
    const std::string content = RandomBytes(8 * 1024 * 1024, 3);
    // 00 80 00 00 is 8,388,608, the size of the content above. The count of 4 keeps the zero bytes
    // in the string.
    const std::string length("\0\x80\0\0", 4);  // 8 MiB, most significant byte first
    // From here on reading the phrase file blocks until the test opens the pipe, which holds the
    // server in the middle of its backup for as long as needed.
    FifoGate disk(server.DefaultPhraseFile());
    ASSERT_EQ(anna->TryFileMod().code, 200);

    ASSERT_EQ(anna->Connection().Command("UPDATEFILE").code, 200);
    anna->Connection().SendRaw(length + content.substr(0, content.size() / 2));
    // First stage: half of the payload is still missing, and bob is answered all the same.
    EXPECT_EQ(bob->FileStat().code, 214);
    EXPECT_EQ(GetFile(*bob).first, 234);
    anna->Connection().SendRaw(content.substr(content.size() / 2));
    // Second stage: the payload is complete and the server has begun the backup, which cannot go
    // on before the pipe is opened.
    ASSERT_TRUE(server.WaitForLog("Creating backup file..."));
    EXPECT_EQ(bob->FileStat().code, 214);
    EXPECT_EQ(GetFile(*bob).first, 234);
    // Supplies what the server reads as the current file, so "old" is also what the backup must
    // contain at the end.
    ASSERT_TRUE(disk.Open("old"));
    bool failed = true;
    EXPECT_EQ(anna->EndFileMod(&failed).code, 200);
    EXPECT_FALSE(failed);

    const auto [code, received] = GetFile(*bob);
    EXPECT_EQ(code, 200);
    EXPECT_TRUE(received == content);
    EXPECT_EQ(BackupContents(server.DefaultPhraseFile().parent_path() / "Vantor Backup"),
              std::vector<std::string>{"old"});
}

}  // namespace
}  // namespace vnt::test
