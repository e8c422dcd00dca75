// SPDX-License-Identifier: GPL-3.0-or-later
// Who saved a version is noted by the replacement itself, when and only when the new file was
// put in place: the history's next backup names the author of what it copies.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <fstream>
#include <memory>
#include <vector>

#include "common/TempFileBeside.h"
#include "server/service/PhraseFileReplacement.h"
#include "server/service/VantorService.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Result = ReplacementOutcome::Result;

class PhraseFileReplacementTest : public ::testing::Test {
  protected:
    PhraseFileReplacementTest() {
        ServiceEnvironment environment;
        environment.paths.dataDir = temp_ / "data";
        environment.paths.documentsDir = temp_ / "documents";
        environment.clock = clock_;
        service_ = std::make_unique<VantorService>(loop_, std::move(environment));
        fs::create_directories(phraseFile_.parent_path());
        std::ofstream(phraseFile_) << "v1";
        Phrases().SetFileLocation(phraseFile_.string());
        Phrases().SetBackupCount(10);
        clock_->now = std::chrono::system_clock::from_time_t(1'800'000'000);  // whole seconds
    }

    PhraseFileStore& Phrases() { return service_->PhraseFile().Store(); }

    // Replaces the phrase file with `content` on behalf of `author`; `answers` are what the
    // caller's condition says each time it is asked (then false).
    Result Replace(const std::string& content, const SavedBy& author, std::vector<bool> answers) {
        clock_->now += 1min;
        TempFileBeside replacement(phraseFile_, kUploadTempKind, 0666);
        replacement.Write(content);
        size_t asked = 0;
        return ReplacePhraseFile(
                   *service_,
                   {.content = replacement,
                    .target = phraseFile_,
                    .allowed_Locked = [&] { return asked < answers.size() && answers[asked++]; },
                    .author = author})
            .result;
    }

    // The author the history gives a backup made of the phrase file now; nothing when unknown.
    std::optional<SavedBy> AuthorOfCurrentVersion() {
        const BackupOutcome backup = Phrases().MakeBackup({.evenWhenOff = true});
        EXPECT_EQ(backup.result, BackupOutcome::Result::Made);
        const auto authors = service_->PhraseFile().Authors().Authors(Phrases().BackupFolder());
        const auto found = authors.find(backup.backup.filename().string());
        if (found == authors.end()) return std::nullopt;
        return found->second;
    }

    // The author as the history keeps it: with the time the replacement took place.
    SavedBy At(SavedBy author) const {
        author.at = clock_->now;
        return author;
    }

    test::TempFolder temp_;
    fs::path phraseFile_ = temp_ / "shared/team.vtp";
    asio::io_context loop_;
    std::shared_ptr<test::FakeClock> clock_ = std::make_shared<test::FakeClock>();
    std::unique_ptr<VantorService> service_;
    const SavedBy anna_{SavedBy::Kind::Client, "WG\\PC\\anna", "192.0.2.7", {}};
    const SavedBy root_{SavedBy::Kind::Admin, "root", "", {}};
};

TEST_F(PhraseFileReplacementTest, TheAuthorIsNotedOnlyWhenTheNewFileIsInPlace) {
    const struct Case {
        const char* what;
        std::vector<bool> answers;
        Result result;
        bool noted;
    } cases[] = {
        {"allowed throughout", {true, true}, Result::Replaced, true},
        {"refused before the backup", {false}, Result::Refused, false},
        {"refused right before the rename", {true, false}, Result::Refused, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Replace("anna's " + std::string(c.what), anna_, {true, true}), Result::Replaced);
        const SavedBy annaAt = At(anna_);
        EXPECT_EQ(Replace("root's " + std::string(c.what), root_, c.answers), c.result);
        const SavedBy rootAt = At(root_);
        EXPECT_EQ(AuthorOfCurrentVersion(), c.noted ? rootAt : annaAt);
    }
}

}  // namespace
}  // namespace vnt
