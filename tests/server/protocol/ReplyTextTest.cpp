// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "server/protocol/ReplyText.h"

namespace vnt {
namespace {

// Compares the exact bytes of replies built from a code, a text or a list of lines, without a
// service or a connection. A code without a text takes a generic one chosen by its hundreds, so
// 204, 256 and 299 share "Ok". In a reply of several lines a hyphen follows the code on each line
// but the last, where a blank marks the end.
TEST(ReplyTextTest, GenericTextsByHundred) {
    struct Case {
        int code;
        std::string expected;
    };
    const Case cases[] = {
        {100, "100 Information\r\n"},
        {200, "200 Ok\r\n"},
        {204, "204 Ok\r\n"},
        {256, "256 Ok\r\n"},
        {299, "299 Ok\r\n"},
        {300, "300 Temporary Error\r\n"},
        {400, "400 Permanent Error\r\n"},
        {500, "500 Unknown Internal Error\r\n"},
        {599, "599 Unknown Internal Error\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(FormatReply(c.code), c.expected);
    }
}

TEST(ReplyTextTest, TextsAndSeveralLines) {
    struct Case {
        const char* name;
        std::string wire;
        std::string expected;
    };
    // A lone LF splits the text just as CRLF does, and both go out as CRLF. A non-ASCII character
    // becomes one question mark, not one per byte: C3 A4 turns into a single "?".
    const Case cases[] = {
        {"own text", FormatReply(500, "Invalid data"), "500 Invalid data\r\n"},
        {"text with line breaks", FormatReply(500, "one\r\ntwo\nthree"),
         "500-one\r\n500-two\r\n500 three\r\n"},
        {"lines", FormatReplyLines(400, {"a", "b", "c"}), "400-a\r\n400-b\r\n400 c\r\n"},
        {"non-ASCII text", FormatReply(500, "F\xC3\xA4hler"), "500 F?hler\r\n"},
        {"unknown command", FormatUnknownCommand("PASSMODEX"),
         "400-Unknown Command\r\n400 PASSMODEX\r\n"},
        {"data line", FormatDataLine("WG\\PC\\J\xC3\xBCrgen"), "WG\\PC\\J?rgen\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.wire, c.expected);
    }
}

// The whole text is compared, so a command added, removed or renamed has to be changed here too.
// Each entry ends with an empty line, and a line with a lone dot closes the list.
TEST(ReplyTextTest, HelpListsEveryCommandSortedWithoutRegardToCase) {
    EXPECT_EQ(FormatHelp(),
              "100 Help follows\r\n"
              "CANCONFIG\r\n\r\n"
              "CANWRITE\r\n\r\n"
              "ENDFILEMOD\r\n\r\n"
              "FILESTAT\r\n\r\n"
              "GETDOSTATS\r\n\r\n"
              "GETFILE\r\n\r\n"
              "Help\r\n  Displays commands that the servers supports.\r\n\r\n"
              "PASS\r\n\r\n"
              "PASSMODE\r\n\r\n"
              "REGISTER\r\n\r\n"
              "STATS\r\n\r\n"
              "TRYFILEMOD\r\n\r\n"
              "UPDATEFILE\r\n\r\n"
              "VERSION\r\n\r\n"
              ".\r\n");
}

}  // namespace
}  // namespace vnt
