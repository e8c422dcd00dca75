// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/TextScrambler.h"
#include "server/adminpipe/PipeCommandReceiver.h"
#include "tests/support/PipeTestFrames.h"

namespace vnt {
namespace {

using test::FrameWithDamagedTrailer;
using test::HandBuiltFrame;
using Messages = std::vector<std::string>;

// Feeds text to a PipeCommandReceiver and checks which decoded messages reach its handler, and in
// what order. The receiver gets two callbacks: one reports `running`, the other records the
// message in `handled` and tells by its result whether to go on (true) or to hold what follows
// until Resume (false). The tests pick the outcome by the message they send: "fail" throws, "slow"
// holds, other messages pass. Since a frame may span several PipeCommand calls, text left over
// from one call matters to the next.
class PipeCommandReceiverTest : public ::testing::Test {
  protected:
    bool running = true;
    Messages handled;
    // Declared last, because its callbacks use the two members above, which must outlive it.
    PipeCommandReceiver receiver{[this] { return running; },
                                 [this](const std::string& message) {
                                     // Thrown before the message is recorded, so "fail" never
                                     // appears in `handled`.
                                     if (message == "fail") throw std::out_of_range("x");
                                     handled.push_back(message);
                                     // "slow" is already recorded when the hold begins.
                                     return message != "slow";
                                 }};
};

TEST_F(PipeCommandReceiverTest, FramesAreReassembledAcrossAndWithinMessages) {
    std::string textAfterClosingQuote = HandBuiltFrame("getport");
    // The frame's last character is its line feed, so this puts the text between the closing quote
    // and the line feed.
    textAfterClosingQuote.insert(textAfterClosingQuote.size() - 1, "tail");
    struct Case {
        const char* what;
        std::vector<std::string> texts;
        Messages expected;
    } cases[] = {
        {"one frame", {HandBuiltFrame("getport")}, {"getport"}},
        {"two frames in one message",
         {HandBuiltFrame("getport") + HandBuiltFrame("getudpport")},
         {"getport", "getudpport"}},
        {"a frame split in three",
         {HandBuiltFrame("getport").substr(0, 3), HandBuiltFrame("getport").substr(3, 5),
          HandBuiltFrame("getport").substr(8)},
         {"getport"}},
        {"a frame and the start of the next",
         {HandBuiltFrame("getport") + HandBuiltFrame("getver").substr(0, 4),
          HandBuiltFrame("getver").substr(4)},
         {"getport", "getver"}},
        {"two line feeds", {"\n\n"}, {}},
        {"blanks and controls around a frame",
         {"  \t" + HandBuiltFrame("getport") + " \r\n"},
         {"getport"}},
        {"empty message", {HandBuiltFrame("")}, {""}},
        {"text after the closing quote is ignored", {textAfterClosingQuote}, {"getport"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handled.clear();
        // One receiver serves all cases; without this, a partial frame left by one case would run
        // into the next.
        receiver.Reset();
        for (const std::string& text : c.texts) receiver.PipeCommand(text);
        EXPECT_EQ(handled, c.expected);
    }
}

TEST_F(PipeCommandReceiverTest, TextIsDiscardedWhileTheServiceIsNotRunning) {
    running = false;
    receiver.PipeCommand(HandBuiltFrame("getport"));
    // Half a frame, to show that partial text is dropped too: if kept, it would stand in front of
    // the next frame and spoil it.
    receiver.PipeCommand(HandBuiltFrame("getver").substr(0, 5));
    EXPECT_TRUE(handled.empty());
    running = true;
    receiver.PipeCommand(HandBuiltFrame("getudpport"));
    EXPECT_EQ(handled, Messages{"getudpport"});
}

TEST_F(PipeCommandReceiverTest, ADamagedFrameThrowsAndLaterFramesAreNotHandled) {
    EXPECT_THROW(
        receiver.PipeCommand(HandBuiltFrame("getport") + FrameWithDamagedTrailer("getver") +
                             HandBuiltFrame("getudpport")),
        ScrambleError);
    // The frame before the damaged one was handled, so messages are handled as they are decoded,
    // not after the whole text has been checked.
    EXPECT_EQ(handled, Messages{"getport"});
}

TEST_F(PipeCommandReceiverTest, AHandlerErrorStopsTheRestOfTheText) {
    EXPECT_THROW(receiver.PipeCommand(HandBuiltFrame("fail") + HandBuiltFrame("getport")),
                 std::out_of_range);
    EXPECT_TRUE(handled.empty());
}

// A command that goes on off the main loop ("slow" here) holds the ones after it, those of the
// same text and those that come later, until it is done.
TEST_F(PipeCommandReceiverTest, MessagesAfterOneHandledOffTheMainLoopWaitForIt) {
    receiver.PipeCommand(HandBuiltFrame("getport") + HandBuiltFrame("slow") +
                         HandBuiltFrame("getver"));
    EXPECT_TRUE(receiver.Held());
    // Arrives during the hold, so it queues behind "getver", which is still waiting from the first
    // text.
    receiver.PipeCommand(HandBuiltFrame("slow"));
    receiver.PipeCommand(HandBuiltFrame("getudpport"));
    EXPECT_EQ(handled, (Messages{"getport", "slow"}));
    // Runs "getver" and then the second "slow", which starts a new hold; "getudpport" needs
    // another Resume.
    receiver.Resume();
    EXPECT_EQ(handled, (Messages{"getport", "slow", "getver", "slow"}));
    EXPECT_TRUE(receiver.Held());
    receiver.Resume();
    EXPECT_FALSE(receiver.Held());
    EXPECT_EQ(handled, (Messages{"getport", "slow", "getver", "slow", "getudpport"}));
}

TEST_F(PipeCommandReceiverTest, ResetDropsAPartialFrame) {
    receiver.PipeCommand(HandBuiltFrame("getport").substr(0, 6));
    receiver.Reset();
    receiver.PipeCommand(HandBuiltFrame("getver"));
    EXPECT_EQ(handled, Messages{"getver"});
}

}  // namespace
}  // namespace vnt
