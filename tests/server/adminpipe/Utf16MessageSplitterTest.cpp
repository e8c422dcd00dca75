// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/PipeFrame.h"
#include "server/pipebridge/Utf16MessageSplitter.h"

namespace vnt {
namespace {

using namespace std::string_literals;
using Messages = std::vector<std::string>;

// Checks that Utf16MessageSplitter cuts a byte stream after each zero pair at an even offset,
// leaves that terminator on the message and keeps unfinished bytes in Pending. Picked inputs come
// first, then one stream fed in random chunks, then a run that passes the size limit without a
// terminator.
TEST(Utf16MessageSplitterTest, CutsAfterEachAlignedTerminator) {
    struct Case {
        const char* what;
        // The literals with zero bytes need the s suffix, or they would end at the first zero. In
        // "A\0\0B\0\0" the zeros at offsets 1 and 2 belong to different characters, so the cut
        // comes only after offset 5.
        std::string bytes;
        Messages expected;
        std::string pending;
    } cases[] = {
        {"one message", ToPipeUtf16("ab"), {ToPipeUtf16("ab")}, ""},
        {"two messages",
         ToPipeUtf16("ab") + ToPipeUtf16("c"),
         {ToPipeUtf16("ab"), ToPipeUtf16("c")},
         ""},
        {"a zero pair across two characters is no terminator", "A\0\0B\0\0"s, {"A\0\0B\0\0"s}, ""},
        {"unfinished message waits", "a\0b\0"s, {}, "a\0b\0"s},
        {"empty message", "\0\0"s, {"\0\0"s}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Utf16MessageSplitter splitter(1000);
        EXPECT_EQ(splitter.Feed(c.bytes), c.expected);
        EXPECT_EQ(splitter.Pending(), c.pending);
    }
}

TEST(Utf16MessageSplitterTest, AnyChunkingGivesTheSameMessages) {
    const Messages messages = {ToPipeUtf16("\"abc\"\n"), ToPipeUtf16(""), ToPipeUtf16("x\u00e9y"),
                               ToPipeUtf16(std::string(300, 'q'))};
    std::string stream;
    for (const std::string& message : messages) stream += message;
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        Utf16MessageSplitter splitter(1000);
        Messages got;
        for (size_t at = 0; at < stream.size();) {
            // Chunks of 1 to 40 bytes; odd lengths also split a character or a terminator between
            // two calls.
            size_t length = std::min<size_t>(stream.size() - at, 1 + random() % 40);
            for (std::string& message : splitter.Feed(std::string_view(stream).substr(at, length)))
                got.push_back(std::move(message));
            at += length;
        }
        ASSERT_EQ(got, messages) << "round " << round;
    }
}

TEST(Utf16MessageSplitterTest, AnOverlongRunIsGivenOutOnceItPassesTheLimit) {
    Utf16MessageSplitter splitter(1000);
    Messages out = splitter.Feed(std::string(1500, 'a'));
    ASSERT_EQ(out.size(), 1u);
    // With a limit of 1000, the run is given out at byte 1001, and the other 499 of the 1500 bytes
    // wait as a new run.
    EXPECT_EQ(out[0].size(), 1001u);
    EXPECT_EQ(splitter.Pending().size(), 499u);
}

}  // namespace
}  // namespace vnt
