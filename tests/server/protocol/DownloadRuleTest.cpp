// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "server/protocol/DownloadRule.h"

namespace vnt {
namespace {

using Time = std::chrono::system_clock::time_point;
using std::chrono::hours;

// Puts one question per row to ShouldSendPhraseFile, with the file's change fixed at 1001 hours
// after the epoch and downloads at 1000, 1001 or 1002 hours. The default time point stands for a
// client that has not downloaded yet.
TEST(DownloadRuleTest, SendsChangesToEveryoneButTheUploaderAndHonoursStartOnly) {
    const Time never{};
    const Time before = Time{} + hours(1000);
    const Time update = before + hours(1);
    const Time after = update + hours(1);
    struct Case {
        const char* name;
        Time lastDownload;
        std::string lastEditor;
        bool startOnly, canWrite, reload;
        bool expected;
    };
    // A download at the very time of the change counts as current, so only an earlier one asks for
    // the file. The client's own upload is held back although its download is older. Start-only
    // holds back a reader who has downloaded before, but not a writer or a first download. A
    // reload overrides all three reasons.
    const Case cases[] = {
        {"changed since the download", before, "", false, false, false, true},
        {"never downloaded", never, "", false, false, false, true},
        {"downloaded after the change", after, "", false, false, false, false},
        {"downloaded at the change", update, "", false, false, false, false},
        {"own upload", before, "me", false, true, false, false},
        {"someone else's upload", before, "other", false, false, false, true},
        {"editor compared exactly", before, "ME", false, false, false, true},
        {"start only, reader downloaded before", before, "", true, false, false, false},
        {"start only, reader never downloaded", never, "", true, false, false, true},
        {"start only, writer", before, "", true, true, false, true},
        {"reload after the download", after, "", false, false, true, true},
        {"reload of the own upload", before, "me", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadQuestion question;
        question.lastDownload = c.lastDownload;
        question.lastFileUpdate = update;
        question.lastEditor = c.lastEditor;
        question.clientID = "me";
        question.updateFileOnStartOnly = c.startOnly;
        question.canWrite = c.canWrite;
        question.reload = c.reload;
        EXPECT_EQ(ShouldSendPhraseFile(question), c.expected);
    }
}

}  // namespace
}  // namespace vnt
