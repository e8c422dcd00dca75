// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>

#include "server/protocol/UploadFile.h"
#include "tests/support/TempFolder.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

// Tests UploadFile on real files in a temporary folder. Write collects the content in a temporary
// file beside the target, and Commit passes that file to a placement function, which puts it in
// place or returns a reason for refusing. Where leftovers are checked, the upload lives in an
// inner scope, so its destructor has run before the folder is listed. The target's bytes show
// whether the old content survived.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file when
    // the function returns.
    std::ofstream(file, std::ios::binary) << bytes;
}

// The placement of a plain upload: a rename over the target.
UploadFile::Placement RenameOver(const fs::path& target) {
    // The target is captured by value because the returned function may outlive the reference it
    // was made from. An empty optional means success; a text would be the reason for a refusal.
    return [target](TempFileBeside& content) -> std::optional<std::string> {
        content.PutInPlace(target);
        return std::nullopt;
    };
}

// Everything in the folder besides the phrase file: no temporary file may be left.
std::vector<std::string> OtherEntries(const fs::path& folder, const fs::path& phraseFile) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Paths are compared as written, so phraseFile has to be built from the same folder path
        // that is listed here.
        if (entry.path() != phraseFile) names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(UploadFileTest, ReplacesTheFileWholeOnlyAtCommit) {
    TempFolder folder;
    const fs::path target = folder / "phrases.vtp";
    WriteBytes(target, "old content");
    ::chmod(target.c_str(), 0640);
    {
        UploadFile upload(target);
        upload.Write("new ");
        EXPECT_EQ(ReadBytes(target), "old content");
        EXPECT_TRUE(fs::exists(upload.TempPath()));
        // The temporary file has to be in the target's own folder, because a rename cannot move a
        // file to another file system.
        EXPECT_EQ(upload.TempPath().parent_path(), folder.Path());
        upload.Write(std::string(100000, 'x'));
        EXPECT_EQ(ReadBytes(target), "old content");
        EXPECT_EQ(upload.Commit(RenameOver(target)), std::nullopt);
    }
    EXPECT_EQ(ReadBytes(target), "new " + std::string(100000, 'x'));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits. The content came from a new
    // file, so 0640 had to be carried over from the old one.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_TRUE(OtherEntries(folder.Path(), target).empty());
}

TEST(UploadFileTest, EmptyUploadAndMissingTargetMakeTheFile) {
    TempFolder folder;
    const fs::path target = folder / "new.vtp";
    // A Commit without any Write is a valid upload of zero bytes, and a target that does not exist
    // yet is created.
    UploadFile upload(target);
    EXPECT_EQ(upload.Commit(RenameOver(target)), std::nullopt);
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST(UploadFileTest, APlacementThatRefusesLeavesTheFileAndNoTrace) {
    TempFolder folder;
    const fs::path target = folder / "phrases.vtp";
    WriteBytes(target, "old content");
    {
        UploadFile upload(target);
        upload.Write("new content");
        // The placement's text comes out of Commit unchanged, and the temporary file is removed
        // although nothing was put in place.
        EXPECT_EQ(upload.Commit([](TempFileBeside&) { return std::string("refused"); }), "refused");
    }
    EXPECT_EQ(ReadBytes(target), "old content");
    EXPECT_TRUE(OtherEntries(folder.Path(), target).empty());
}

TEST(UploadFileTest, AnUploadNeverCommittedLeavesTheFileAndNoTrace) {
    TempFolder folder;
    const fs::path target = folder / "phrases.vtp";
    WriteBytes(target, "old content");
    {
        UploadFile upload(target);
        // There is no Commit, as when a connection breaks off, so the cleanup is left to the
        // destructor at the end of the scope.
        upload.Write("half of the new con");
    }
    EXPECT_EQ(ReadBytes(target), "old content");
    EXPECT_TRUE(OtherEntries(folder.Path(), target).empty());
}

TEST(UploadFileTest, FailuresAreReportedAndTheFileKept) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> prepare;  // returns the target
        std::string expected;
    };
    // A rename needs write access to the folder and not to the file it replaces, so the refusal
    // for the 0444 file has to come from a check of the target itself. The expected texts are the
    // system's own error messages.
    const Case cases[] = {
        {"read-only phrase file",
         [](const fs::path& folder) {
             WriteBytes(folder / "phrases.vtp", "old content");
             ::chmod((folder / "phrases.vtp").c_str(), 0444);
             return folder / "phrases.vtp";
         },
         "Permission denied"},
        {"missing folder", [](const fs::path& folder) { return folder / "gone" / "phrases.vtp"; },
         "No such file or directory"},
        {"target is a folder",
         [](const fs::path& folder) {
             fs::create_directories(folder / "phrases.vtp" / "inside");
             return folder / "phrases.vtp";
         },
         "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path target = c.prepare(folder.Path());
        // The state before the upload is kept for comparison, so a target in a missing folder must
        // still be missing afterwards.
        const bool existed = fs::exists(target);
        const std::string before = fs::is_regular_file(target) ? ReadBytes(target) : "";
        {
            UploadFile upload(target);
            upload.Write("new content");
            EXPECT_EQ(upload.Commit(RenameOver(target)), c.expected);
        }
        EXPECT_EQ(fs::exists(target), existed);
        if (fs::is_regular_file(target)) {
            EXPECT_EQ(ReadBytes(target), before);
        }
        if (fs::exists(folder.Path())) {
            for (const auto& name : OtherEntries(folder.Path(), target)) {
                EXPECT_EQ(name.find(".upload-"), std::string::npos) << name;
            }
        }
    }
}

TEST(UploadFileTest, AWriteFailureIsRememberedAndTheRestDropped) {
    // A file size limit makes the write fail the way a full disk does.
    TempFolder folder;
    const fs::path target = folder / "phrases.vtp";
    WriteBytes(target, "old content");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowering just the soft limit allows it to be raised again later. It holds for the whole
    // process, so it is restored before the results are checked.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::optional<std::string> result;
    {
        UploadFile upload(target);
        // 1500 bytes go over the limit of 1000, so the content cannot be complete. The second
        // Write must not hide that, and Commit reports the first failure without replacing the
        // target.
        upload.Write(std::string(1500, 'x'));
        upload.Write("more");
        result = upload.Commit(RenameOver(target));
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(result, "File too large");
    EXPECT_EQ(ReadBytes(target), "old content");
    EXPECT_TRUE(OtherEntries(folder.Path(), target).empty());
}

}  // namespace
}  // namespace vnt::test
