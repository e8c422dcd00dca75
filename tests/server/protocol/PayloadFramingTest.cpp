// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>

#include "server/protocol/PayloadFraming.h"

namespace vnt {
namespace {

// Uses the production encoder, so the tests depend on it and the framing agreeing on the four
// length bytes.
std::string Header(int32_t length) {
    const auto bytes = EncodePayloadLength(length);
    return std::string(bytes.data(), bytes.size());
}

struct Fed {
    std::string content;
    // Counts the length header too, so it exceeds the content size by 4 once the header is
    // complete.
    size_t taken = 0;
};

// Feeds the stream in pieces of the given size; stops feeding once the payload is complete.
Fed FeedInPieces(PayloadFraming& framing, const std::string& stream, size_t piece) {
    Fed fed;
    // Appends, because the content may arrive over several calls, one for each piece that holds
    // some of it.
    const auto sink = [&fed](std::string_view bytes) { fed.content.append(bytes); };
    for (size_t pos = 0; pos < stream.size() && !framing.Complete(); pos += piece) {
        const std::string_view part = std::string_view(stream).substr(pos, piece);
        const size_t taken = framing.Feed(part, sink);
        fed.taken += taken;
        // Feed may leave bytes of a piece untaken only when the payload has ended within it. The
        // loop moves on by whole pieces, so anything refused earlier would be lost.
        if (taken < part.size()) {
            EXPECT_TRUE(framing.Complete());
        }
    }
    return fed;
}

TEST(PayloadFramingTest, TakesExactlyTheAnnouncedLength) {
    struct Case {
        const char* name;
        std::string stream;
        std::string content;
        size_t taken;
        bool complete;
    };
    // The expected count is header plus content: 4 + 5 = 9 for "hello", with the command behind it
    // left alone. An incomplete header is taken as well, but gives no content.
    const Case cases[] = {
        {"content and a following command", Header(5) + "hello" + "ENDFILEMOD\r\n", "hello", 9,
         true},
        {"empty payload", Header(0) + "FILESTAT\r\n", "", 4, true},
        {"content still missing", Header(10) + "abc", "abc", 7, false},
        {"header still missing", std::string("\0\0", 2), "", 2, false},
        {"binary content", Header(3) + std::string("\0\r\n", 3), std::string("\0\r\n", 3), 7, true},
    };
    for (const Case& c : cases) {
        // One byte at a time splits the header at each position, three bytes put the end of the
        // header and the first content into one piece, and 1000 delivers everything at once.
        for (size_t piece : {size_t{1}, size_t{3}, size_t{1000}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            PayloadFraming framing;
            const Fed fed = FeedInPieces(framing, c.stream, piece);
            EXPECT_EQ(fed.content, c.content);
            EXPECT_EQ(fed.taken, c.taken);
            EXPECT_EQ(framing.Complete(), c.complete);
            EXPECT_FALSE(framing.RunsUntilClose());
            // With a length that is not negative, a connection closing early must not pass for the
            // end of the payload.
            EXPECT_FALSE(framing.EndOfStreamCompletes());
        }
    }
}

TEST(PayloadFramingTest, NegativeLengthRunsUntilTheSenderCloses) {
    // Both ends of the negative range, as any negative length means the same.
    for (const int32_t length : {-1, INT32_MIN}) {
        SCOPED_TRACE(length);
        PayloadFraming framing;
        // What looks like a command is content here, since without a length only the closing
        // connection marks the end.
        const Fed fed = FeedInPieces(framing, Header(length) + "all of this\r\nFILESTAT\r\n", 4);
        EXPECT_EQ(fed.content, "all of this\r\nFILESTAT\r\n");
        EXPECT_FALSE(framing.Complete());
        EXPECT_TRUE(framing.RunsUntilClose());
        EXPECT_TRUE(framing.EndOfStreamCompletes());
    }
    PayloadFraming headerOnlyPart;
    // These bytes could begin a negative length, but with half a header nothing is decided yet, so
    // closing now does not complete a payload.
    FeedInPieces(headerOnlyPart, "\xFF\xFF", 2);
    EXPECT_FALSE(headerOnlyPart.EndOfStreamCompletes());
}

TEST(PayloadFramingTest, RandomSplitsGiveTheSameContent) {
    std::mt19937 random(9);
    for (int round = 0; round < 200; ++round) {
        std::string content(random() % 300, '\0');
        for (char& c : content) c = static_cast<char>(random());
        // The "X" stands for the first byte after the payload, which must not be taken.
        const std::string stream = Header(static_cast<int32_t>(content.size())) + content + "X";
        PayloadFraming framing;
        std::string got;
        size_t taken = 0;
        for (size_t pos = 0; pos < stream.size() && !framing.Complete();) {
            const size_t piece = 1 + random() % 50;
            taken += framing.Feed(std::string_view(stream).substr(pos, piece),
                                  [&got](std::string_view bytes) { got.append(bytes); });
            // Moves past the whole piece even if only part was taken; that happens only at the end
            // of the payload, where the loop stops anyway.
            pos += piece;
        }
        ASSERT_TRUE(framing.Complete());
        ASSERT_EQ(got, content);
        // Everything but the "X" was taken, however the pieces fell.
        ASSERT_EQ(taken, stream.size() - 1);
    }
}

}  // namespace
}  // namespace vnt
