// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "server/protocol/CommandTable.h"

namespace vnt {
namespace {

using Params = std::vector<std::string>;

// These tests fix the command table row by row and then the two functions that turn a line into a
// command. MatchCommand looks up the word, keeps the text after it as `unparsed`, and fills
// `params` only for commands whose row says they split; SplitParameters does the cutting, and is
// also tested alone.
TEST(CommandTableTest, ListsTheCommandsInMatchingOrderWithTheirNormalReplies) {
    struct Row {
        std::string_view word;
        int reply;
        bool splits;
    };
    const Row expected[] = {
        {"FILESTAT", 210, false},   {"GETFILE", 200, true},     {"TRYFILEMOD", 200, false},
        {"ENDFILEMOD", 200, false}, {"UPDATEFILE", 200, false}, {"PASSMODE", 242, false},
        {"PASS", 200, true},        {"GETDOSTATS", 200, false}, {"CANWRITE", 220, false},
        {"CANCONFIG", 230, false},  {"REGISTER", 232, true},    {"VERSION", 200, true},
        {"STATS", 200, true},       {"Help", 100, false},
    };
    const auto table = CommandTable();
    // This must stop the test, because the loop runs to the table's size and a longer table would
    // index past the end of `expected`.
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(expected[i].word);
        EXPECT_EQ(table[i].word, expected[i].word);
        EXPECT_EQ(table[i].normalReply, expected[i].reply);
        EXPECT_EQ(table[i].splitsParameters, expected[i].splits);
    }
}

TEST(CommandTableTest, MatchesWholeLineOrWordAndOneSpaceIgnoringCase) {
    struct Case {
        std::string line;
        std::optional<CommandId> expected;
        std::string unparsed;
        Params params;
    };
    // The word ends at the end of the line or at exactly one space. In "STATS  1h   5$ " that one
    // space is removed, so `unparsed` still starts with the second, while the pieces come out as
    // "1h" and "5$". "FileStat extra" keeps its text but has no pieces, since FILESTAT does not
    // split. A tab does not end the word.
    const Case cases[] = {
        {"FILESTAT", CommandId::FileStat, "", {}},
        {"filestat", CommandId::FileStat, "", {}},
        {"FileStat extra", CommandId::FileStat, "extra", {}},
        {"PASSMODE", CommandId::PassMode, "", {}},
        {"PASSMODEX", std::nullopt, "", {}},
        {"PASSMODE x", CommandId::PassMode, "x", {}},
        {"PASS", CommandId::Pass, "", {}},
        {"PASS abc", CommandId::Pass, "abc", {"abc"}},
        {"PASSX", std::nullopt, "", {}},
        {"STATS  1h   5$ ", CommandId::Stats, " 1h   5$ ", {"1h", "5$"}},
        {"GETFILE RELOAD", CommandId::GetFile, "RELOAD", {"RELOAD"}},
        {"getfile", CommandId::GetFile, "", {}},
        {"REGISTER 8.1.0 PC WG Anna",
         CommandId::Register,
         "8.1.0 PC WG Anna",
         {"8.1.0", "PC", "WG", "Anna"}},
        {"HELP", CommandId::Help, "", {}},
        {"FILESTAT\t", std::nullopt, "", {}},
        {" FILESTAT", std::nullopt, "", {}},
        {"FILE", std::nullopt, "", {}},
        {"VERSION ", CommandId::Version, "", {}},
        {"?", std::nullopt, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.line + "]");
        const auto command = MatchCommand(c.line);
        ASSERT_EQ(command.has_value(), c.expected.has_value());
        // Both sides lack a value here, so nothing is left to compare; past this line `c.expected`
        // holds a value and may be dereferenced.
        if (!command) continue;
        EXPECT_EQ(command->spec->id, *c.expected);
        EXPECT_EQ(command->unparsed, c.unparsed);
        EXPECT_EQ(command->params, c.params);
    }
}

TEST(CommandTableTest, SplitsParametersAtSpacesDroppingEmptyPieces) {
    struct Case {
        std::string text;
        Params expected;
    };
    // Only the space separates: a tab stays inside its piece, and "%20" is neither decoded nor
    // taken as a space.
    const Case cases[] = {
        {"", {}},
        {" ", {}},
        {"a", {"a"}},
        {"a b", {"a", "b"}},
        {"  a   b  ", {"a", "b"}},
        {"a\tb", {"a\tb"}},
        {"x%20y z", {"x%20y", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.text + "]");
        EXPECT_EQ(SplitParameters(c.text), c.expected);
    }
}

}  // namespace
}  // namespace vnt
