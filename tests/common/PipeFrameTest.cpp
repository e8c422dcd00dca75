// SPDX-License-Identifier: GPL-3.0-or-later
// Admin pipe frames: encoding and decoding, reassembly of split and joined frames, and the
// UTF-16 wire form of manager messages.
#include <gtest/gtest.h>

#include "common/Base64Text.h"
#include "common/PipeFrame.h"
#include "common/PipeKey.h"
#include "common/TextScrambler.h"

namespace vnt {
namespace {

// Turns messages into frames with EncodePipeFrame, feeds them to a PipeCarry whole, joined or cut,
// and decodes the pieces it returns with DecodePipeFrame. The carry holds state between calls:
// text after the last line feed stays pending until a later Feed completes it or Reset drops it.
// Content that cannot be decoded raises ScrambleError. The UTF-16 conversions are checked
// separately, without frames.
const std::string kMessages[] = {
    "getver",
    "",
    "cladd:WORKGROUP\\PC1\\anna|1|0|8.0.20",
    "quote \" and line\nbreak",
    "setfile:/srv/Vantor/phr\xC3\xA4s\xE2\x82\xAC.vtp",
    std::string(5000, 'L'),
};

// Passes the chunks through one carry in order, so the unfinished end of one chunk is completed by
// the next.
std::vector<std::string> FeedAll(PipeCarry& carry, const std::vector<std::string>& chunks) {
    std::vector<std::string> pieces;
    for (const auto& chunk : chunks) {
        for (auto& piece : carry.Feed(chunk)) pieces.push_back(std::move(piece));
    }
    return pieces;
}

TEST(PipeFrame, FramesAreOneQuotedLineThatDecodesToTheMessage) {
    for (const auto& message : kMessages) {
        SCOPED_TRACE(message.substr(0, 40));
        const std::string frame = EncodePipeFrame(message);
        // Two quotes and a line feed are the minimum. The assertion stops the test here because
        // size() - 2 would wrap around on a shorter frame.
        ASSERT_GE(frame.size(), 3u);
        EXPECT_EQ(frame.front(), '"');
        EXPECT_TRUE(frame.ends_with("\"\n"));
        // The first line break must be the last character and the next quote the one before it, so
        // neither a quote or break in the message nor a length of 5000 puts one inside the
        // content.
        EXPECT_EQ(frame.find_first_of("\r\n"), frame.size() - 1);
        EXPECT_EQ(frame.find('"', 1), frame.size() - 2);
        PipeCarry carry;
        const auto pieces = carry.Feed(frame);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(DecodePipeFrame(pieces[0]), message);
    }
}

TEST(PipeFrame, JoinedFramesComeApartInOrder) {
    PipeCarry carry;
    const auto pieces =
        carry.Feed(EncodePipeFrame("first") + EncodePipeFrame("second") + EncodePipeFrame("third"));
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(DecodePipeFrame(pieces[0]), "first");
    EXPECT_EQ(DecodePipeFrame(pieces[1]), "second");
    EXPECT_EQ(DecodePipeFrame(pieces[2]), "third");
    EXPECT_EQ(carry.Pending(), "");
}

TEST(PipeFrame, AFrameSplitAnywhereIsReassembled) {
    const std::string frames = EncodePipeFrame("cllist") + EncodePipeFrame("getport");
    // Cuts at 0 and at the full size make one chunk empty, so feeding nothing must be harmless
    // too. Other cuts fall between the closing quote and its line feed, or exactly between the two
    // frames.
    for (size_t cut = 0; cut <= frames.size(); ++cut) {
        SCOPED_TRACE(cut);
        PipeCarry carry;
        const auto pieces = FeedAll(carry, {frames.substr(0, cut), frames.substr(cut)});
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_EQ(DecodePipeFrame(pieces[0]), "cllist");
        EXPECT_EQ(DecodePipeFrame(pieces[1]), "getport");
        EXPECT_EQ(carry.Pending(), "");
    }
}

TEST(PipeFrame, TextAfterTheLastLineFeedWaitsForTheNextFeed) {
    const std::string frame = EncodePipeFrame("getlog");
    PipeCarry carry;
    EXPECT_TRUE(carry.Feed(frame + frame.substr(0, 6)).size() == 1);
    EXPECT_EQ(carry.Pending(), frame.substr(0, 6));
    carry.Reset();
    EXPECT_EQ(carry.Pending(), "");
    // The carry only looks for line ends, so this headless rest still comes out as a piece and
    // fails no earlier than in DecodePipeFrame.
    const auto pieces = carry.Feed(frame.substr(6));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_THROW(DecodePipeFrame(pieces[0]), ScrambleError);  // its start was dropped by Reset
}

TEST(PipeFrame, EmptyAndBlankLinesGiveNoPieces) {
    PipeCarry carry;
    // The text without a line feed comes last because it stays pending and is used by the feed
    // after the loop.
    for (const std::string text : {"\n\n", "  \r\n\t\n", "\n", "   "}) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_TRUE(carry.Feed(text).empty());
    }
    // Together with the three pending blanks this makes three lines: blanks with a CR, the frame
    // after one blank, and a blank with a CR. Only the middle one gives a piece.
    const auto pieces = carry.Feed("\r\n " + EncodePipeFrame("x") + " \r\n");
    ASSERT_EQ(pieces.size(), 1u);  // the pending blanks of the last feed joined this line
    EXPECT_EQ(DecodePipeFrame(pieces[0]), "x");
}

TEST(PipeFrame, QuotedContentEndsAtTheFirstSingleQuote) {
    const std::string frame = EncodePipeFrame("getfile");
    // Taking off 3 characters removes the opening quote, the closing quote and the line feed.
    const std::string content = frame.substr(1, frame.size() - 3);
    const size_t middle = content.size() / 2;
    // A doubled quote does not end the content and leaves the decoded message unchanged, whereas
    // text after a single one is ignored.
    const std::string pieces[] = {
        '"' + content + '"',
        '"' + content.substr(0, middle) + "\"\"" + content.substr(middle) + '"',
        '"' + content + "\"ignored after the closing quote",
        '"' + content,  // no closing quote: the content runs to the end
        content,        // no opening quote: taken as it stands
    };
    for (const auto& piece : pieces) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(DecodePipeFrame(piece), "getfile");
    }
}

TEST(PipeFrame, DamagedFramesRaiseScrambleError) {
    // The same key as in DecodePipeFrame is used, so everything before the replaced last two
    // characters stays valid.
    const std::string scrambled = ScrambleText("getver", PipeKey());
    const std::string body = scrambled.substr(0, scrambled.size() - 2);
    const std::string euro = "\xE2\x82\xAC";  // byte 0x80 on the wire, a character above 255
    for (const std::string& damaged :
         std::vector<std::string>{body + "99\x02", body + "x\x01", body + "4" + euro}) {
        SCOPED_TRACE(testing::PrintToString(damaged.substr(body.size())));
        // The undamaged text takes the same route first, which shows that the altered end alone
        // causes the error below.
        ASSERT_NO_THROW(DecodePipeFrame('"' + Base64EncodeText(scrambled) + '"'));
        EXPECT_THROW(DecodePipeFrame('"' + Base64EncodeText(damaged) + '"'), ScrambleError);
    }
}

TEST(PipeFrame, ManagerMessagesTravelAsUtf16WithATerminator) {
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // "Aé€😀"
    const std::string wire = ToPipeUtf16(text);
    // Low bytes come first. The last character needs the surrogate pair D83D DE00, so the text has
    // 5 units, and with the zero unit at the end 6 units or 12 bytes.
    EXPECT_EQ(wire, std::string("A\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE\0\0", 12));
    EXPECT_EQ(FromPipeUtf16(wire), text);
    // Everything after the first zero unit is dropped, here the "c".
    EXPECT_EQ(FromPipeUtf16(std::string("a\0b\0\0\0c\0", 8)), "ab");
    EXPECT_EQ(FromPipeUtf16(std::string("a\0b\0", 4)), "ab");        // no terminator
    EXPECT_EQ(FromPipeUtf16(std::string("\0\x01", 2)), "\xC4\x80");  // a zero byte, not a zero unit
    EXPECT_EQ(FromPipeUtf16(ToPipeUtf16("")), "");
}

TEST(PipeFrame, AFrameWithoutEndIsDroppedBeforeItExhaustsMemory) {
    PipeCarry carry;
    const std::string chunk(1 << 20, 'A');
    size_t fed = 0;
    // The loop ends once more than kMaxPending has been fed, so the error must come at the latest
    // with the chunk that crosses the limit.
    EXPECT_THROW(
        while (fed <= PipeCarry::kMaxPending) {
            carry.Feed(chunk);
            fed += chunk.size();
        },
        ScrambleError);
    // The failure also empties the carry, so the next frame is read from a clean start.
    EXPECT_EQ(carry.Pending(), "");
    EXPECT_EQ(carry.Feed(EncodePipeFrame("ok")).size(), 1u);
}

}  // namespace
}  // namespace vnt
