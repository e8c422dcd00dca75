// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>

#include "server/protocol/LineReader.h"

namespace vnt {
namespace {

using Status = LineReader::Status;
constexpr size_t kMax = LineReader::kMaxLineLength;

// Every line the reader gives for the input, and how it stopped.
std::pair<std::vector<std::string>, Status> ReadAll(LineReader& reader) {
    std::vector<std::string> lines;
    std::string line;
    // The status that ended the loop is returned as well, so callers can tell waiting for more
    // input from a line that is too long.
    Status status;
    while ((status = reader.Next(line)) == Status::Line) lines.push_back(line);
    return {lines, status};
}

TEST(LineReaderTest, CutsLinesAtLfDroppingOneCr) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
        std::string buffered;
    };
    const Case cases[] = {
        {"CR LF", "FILESTAT\r\nGETFILE\r\n", {"FILESTAT", "GETFILE"}, ""},
        {"LF only", "A\nB\n", {"A", "B"}, ""},
        {"one CR dropped", "A\r\r\n", {"A\r"}, ""},
        {"CR alone is no end", "A\rB\n", {"A\rB"}, ""},
        {"empty lines", "\r\n\n", {"", ""}, ""},
        {"partial line stays", "A\r\nSTA", {"A"}, "STA"},
        {"high bytes", "J\xC3\xBCrgen\n", {"J??rgen"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineReader reader;
        reader.Append(c.input);
        auto [lines, status] = ReadAll(reader);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(status, Status::NeedMore);
        EXPECT_EQ(reader.Buffered(), c.buffered);
    }
}

TEST(LineReaderTest, LeavesBytesAfterALineForAPayload) {
    LineReader reader;
    // The explicit length 28 is needed because of the NULs: 12 bytes of command line, 4 of length,
    // 2 of content and 10 of the next command.
    reader.Append(std::string("UPDATEFILE\r\n\0\0\0\x02hiFILESTAT\r\n", 28));
    std::string line;
    ASSERT_EQ(reader.Next(line), Status::Line);
    EXPECT_EQ(line, "UPDATEFILE");
    // Taking a line must leave all 16 bytes behind it untouched, as they may be binary data and
    // not text.
    EXPECT_EQ(reader.Buffered(), std::string_view("\0\0\0\x02hiFILESTAT\r\n", 16));
    // Skips the 4 length bytes and "hi", so the next line starts exactly at the command.
    reader.Consume(6);
    ASSERT_EQ(reader.Next(line), Status::Line);
    EXPECT_EQ(line, "FILESTAT");
    // Asking for more than is buffered must simply leave the buffer empty.
    reader.Consume(100);
    EXPECT_TRUE(reader.Buffered().empty());
}

TEST(LineReaderTest, AcceptsLinesUpToTheLimitAndRefusesLonger) {
    struct Case {
        const char* name;
        std::string input;
        Status expected;
    };
    const std::string longest(kMax, 'A');
    // The limit counts content without its line end. After the longest content a single CR has to
    // wait, since an LF may follow and complete the line. A second CR or one more letter is
    // refused at once, because no later byte could make the line fit.
    const Case cases[] = {
        {"longest with LF", longest + "\n", Status::Line},
        {"longest with CR LF", longest + "\r\n", Status::Line},
        {"longest, end not yet here", longest, Status::NeedMore},
        {"longest and CR, LF not yet here", longest + "\r", Status::NeedMore},
        {"one more with LF", longest + "A\n", Status::TooLong},
        {"one more with CR LF", longest + "A\r\n", Status::TooLong},
        {"one more, end not yet here", longest + "A", Status::TooLong},
        {"two CRs", longest + "\r\r", Status::TooLong},
        {"one more with two CRs", longest + "\r\r\n", Status::TooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineReader reader;
        reader.Append(c.input);
        std::string line;
        const Status status = reader.Next(line);
        EXPECT_EQ(status, c.expected);
        // The line's text is compared only when one was given; the other statuses promise nothing
        // about it.
        if (status == Status::Line) {
            EXPECT_EQ(line, longest);
        }
    }
}

TEST(LineReaderTest, AnySplitOfTheInputGivesTheSameLines) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> expected(1 + random() % 6);
        std::string input;
        for (std::string& line : expected) {
            const size_t length = random() % 40;
            while (line.size() < length) line += static_cast<char>('a' + random() % 26);
            // Both kinds of line end are mixed within one input, and a line may be empty.
            input += line + (random() % 2 ? "\r\n" : "\n");
        }
        LineReader reader;
        std::vector<std::string> lines;
        for (size_t pos = 0; pos < input.size();) {
            // Pieces of 1 to 7 bytes often part a CR from its LF, so the reader has to remember an
            // unfinished end between calls. The last piece may be shorter, as substr stops at the
            // end of the input.
            const size_t piece = 1 + random() % 7;
            reader.Append(input.substr(pos, piece));
            pos += piece;
            auto [some, status] = ReadAll(reader);
            // After each piece all finished lines have been taken out, so the reader must be
            // waiting for more, even when nothing is left over.
            ASSERT_EQ(status, Status::NeedMore);
            lines.insert(lines.end(), some.begin(), some.end());
        }
        ASSERT_EQ(lines, expected);
        ASSERT_TRUE(reader.Buffered().empty());
    }
}

}  // namespace
}  // namespace vnt
