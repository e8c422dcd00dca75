// SPDX-License-Identifier: GPL-3.0-or-later
// The replies and notices a manager acts on, by keyword.
#include <gtest/gtest.h>

#include <optional>

#include "wire/ReplyTable.h"

namespace vnt {
namespace {

// Whole words are compared without regard to case: "backups" finds nothing although "backup" and
// "BackupsEnd" are known.
TEST(ReplyTableTest, KeywordsFindTheirCodesInAnyCase) {
    struct Case {
        const char* keyword;
        std::optional<ReplyCode> code;
    } cases[] = {
        {"getfilestats", ReplyCode::FileStats},
        {"CLADD", ReplyCode::ClAdd},
        {"getver", ReplyCode::Version},
        {"NotCompatible", ReplyCode::NotCompatible},
        {"configerr", ReplyCode::ConfigErr},
        {"backup", ReplyCode::Backup},
        {"BackupsEnd", ReplyCode::BackupsEnd},
        {"clfile", ReplyCode::ClFile},
        {"restorebackup", ReplyCode::RestoreBackup},
        {"ReleaseLock", ReplyCode::ReleaseLock},
        {"backups", std::nullopt},
        {"getsameusers", std::nullopt},
        {"restart", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(FindReplyCode(c.keyword), c.code);
        if (c.code) {
            // ReplyKeyword may return another spelling than the row's, such as "cladd" for
            // "CLADD", so the round trip compares codes instead of text.
            EXPECT_EQ(FindReplyCode(ReplyKeyword(*c.code)), c.code);
        }
    }
    // These pin the numbers behind the names, which an enumerator inserted before them could
    // shift.
    EXPECT_EQ(static_cast<int>(ReplyCode::Version), 23);
    EXPECT_EQ(static_cast<int>(ReplyCode::ConfigErr), 43);
}

}  // namespace
}  // namespace vnt
