// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/PipeFrame.h"
#include "server/adminpipe/ManagerFrames.h"
#include "tests/support/PipeTestFrames.h"

namespace vnt {
namespace {

using test::HandBuiltFrame;
using Frames = std::vector<std::string>;

// Checks how FramesForManager turns queued text, messages ended by CR, into one frame per message.
// A table compares its result with frames from HandBuiltFrame, so count, order and trimming are
// all covered. The second test takes one long message, checks the frame's outer form and decodes
// it back.
TEST(ManagerFramesTest, OneTrimmedFramePerQueuedMessage) {
    struct Case {
        const char* what;
        std::string queued;
        Frames expected;
    } cases[] = {
        {"nothing", "", {}},
        {"two messages in one burst",
         "getport:1026\rgetudpport:1037\r",
         {HandBuiltFrame("getport:1026"), HandBuiltFrame("getudpport:1037")}},
        {"blanks and controls trimmed", "  getport:1026 \t\r", {HandBuiltFrame("getport:1026")}},
        {"empty message", "\r", {HandBuiltFrame("")}},
        {"message without its CR", "start", {HandBuiltFrame("start")}},
        {"inner blanks kept", "addlog:a  b\r", {HandBuiltFrame("addlog:a  b")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FramesForManager(c.queued), c.expected);
    }
}

TEST(ManagerFramesTest, FramesAreQuotedBase64EndedByOneLineFeed) {
    // Long enough that an encoder wrapping its base64 would put a line break inside the frame,
    // which the find checks below would catch.
    const std::string long_message(3000, 'x');
    for (const std::string& frame : FramesForManager(long_message + "\r")) {
        // Keeps the substr calls below from starting before the frame's first byte.
        ASSERT_GE(frame.size(), 3u);
        EXPECT_EQ(frame.front(), '"');
        EXPECT_EQ(frame.substr(frame.size() - 2), "\"\n");
        EXPECT_EQ(frame.find_first_of("\r"), std::string::npos);
        EXPECT_EQ(frame.find('\n'), frame.size() - 1);
        EXPECT_EQ(DecodePipeFrame(frame.substr(0, frame.size() - 1)), long_message);
    }
}

}  // namespace
}  // namespace vnt
