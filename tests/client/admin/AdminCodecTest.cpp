// SPDX-License-Identifier: GPL-3.0-or-later
// The push codec of the admin channel and the tables the admin tools share: the reply codes,
// the initial queries.
#include <gtest/gtest.h>

#include <random>

#include "adminsocket/AdminError.h"
#include "client/admin/AdminCodec.h"
#include "client/admin/BridgeFailure.h"
#include "client/admin/ProcessChannel.h"
#include "client/admin/ServerState.h"
#include "common/PipeFrame.h"
#include "tests/support/FakeServerChannel.h"
#include "wire/ReplyTable.h"

namespace vnt {
namespace {

using Messages = std::vector<std::string>;
using test::FailureOf;
using Form = AdminCodec::HandshakeForm;

// Joins the encoded messages with nothing between them, as each frame brings its own line end.
std::string Frames(const Messages& messages) {
    std::string bytes;
    for (const std::string& message : messages) bytes += EncodePipeFrame(message);
    return bytes;
}

// In Message form the handshake is one whole chunk without a line end. In Line form it runs up to
// the first '\n', and what follows in the same chunk is already frames, so the codec may neither
// drop the bytes behind the line nor take a part of the line for all of it.
TEST(AdminCodecTest, HandshakeThenFramesInEitherForm) {
    struct Case {
        const char* name;
        Form form;
        std::vector<std::string> chunks;
        Messages expected;
    } cases[] = {
        {"socket message",
         Form::Message,
         {"VNTPIPE 1 OK", Frames({"getport:1026"})},
         {"getport:1026"}},
        {"bridge line with frames behind it",
         Form::Line,
         {"VNTPIPE 1 OK\n" + Frames({"start", "getudpport:1037"})},
         {"start", "getudpport:1037"}},
        {"bridge line split", Form::Line, {"VNTPIPE", " 1 OK", "\n", Frames({"stop"})}, {"stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdminCodec codec(c.form);
        Messages received;
        int admissions = 0;
        for (const std::string& chunk : c.chunks) {
            AdminCodec::Decoded decoded = codec.Feed(chunk);
            // Adds 1 for a Feed that reports the admission. With the handshake split into
            // "VNTPIPE", " 1 OK" and "\n" the sum must still be 1.
            admissions += decoded.admitted;
            received.insert(received.end(), decoded.messages.begin(), decoded.messages.end());
        }
        EXPECT_EQ(admissions, 1);
        EXPECT_TRUE(codec.Admitted());
        EXPECT_EQ(received, c.expected);
    }
}

// The line of 200 characters without an end must fail by itself, since a codec that went on
// waiting for '\n' would collect input without limit. The damaged trailer follows an accepted
// handshake, so it tests the check of the frames and not that of the greeting.
TEST(AdminCodecTest, RefusedHandshakesAndDamagedFramesFail) {
    struct Case {
        const char* name;
        Form form;
        std::vector<std::string> chunks;
        AdminFailure failure;
    } cases[] = {
        {"busy", Form::Message, {"VNTPIPE 1 BUSY"}, AdminFailure::Busy},
        {"busy line", Form::Line, {"VNTPIPE 1 BUSY\n"}, AdminFailure::Busy},
        {"stranger", Form::Message, {"SSH-2.0-OpenSSH"}, AdminFailure::ConnectionLost},
        {"endless line", Form::Line, {std::string(200, 'x')}, AdminFailure::ConnectionLost},
        {"damaged trailer",
         Form::Message,
         {"VNTPIPE 1 OK", "\"QUJDREVG\"\n"},
         AdminFailure::ConnectionLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdminCodec codec(c.form);
        EXPECT_EQ(FailureOf([&] {
                      for (const std::string& chunk : c.chunks) codec.Feed(chunk);
                  }),
                  c.failure);
    }
}

TEST(AdminCodecTest, RandomSplitsGiveBackEveryMessageOnceInOrder) {
    // The fixed seed gives the same messages and splits on each run, so a failing round can be
    // repeated.
    std::mt19937 random(12);
    for (int round = 0; round < 50; ++round) {
        Messages sent;
        // The bound is drawn anew on each turn. It lies between 1 and 8, so i = 0 passes in any
        // case and i = 8 cannot: a round sends 1 to 8 messages.
        for (int i = 0; i < 1 + static_cast<int>(random() % 8); ++i)
            sent.push_back("cladd:;1;1;WG\\id" + std::to_string(round) + "_" + std::to_string(i) +
                           ";;" + std::string(random() % 3000, 'v') + ";0;0;1;0;");
        std::string bytes = "VNTPIPE 1 OK\n" + Frames(sent);
        AdminCodec codec(Form::Line);
        Messages received;
        for (size_t at = 0; at < bytes.size();) {
            // Parts have 1 to 1000 bytes, while a message may carry 2999 characters of filler, so
            // a frame can need several calls and one call can complete several short frames.
            // substr cuts the last part to what is left, even when at + length lies past the end.
            size_t length = 1 + random() % 1000;
            Messages part = codec.Feed(std::string_view(bytes).substr(at, length)).messages;
            received.insert(received.end(), part.begin(), part.end());
            at += length;
        }
        ASSERT_EQ(received, sent);
        EXPECT_TRUE(codec.Pending().empty());
    }
}

TEST(AdminCodecTest, ResetExpectsTheHandshakeAgainAndForgetsPartialFrames) {
    AdminCodec codec(Form::Message);
    codec.Feed("VNTPIPE 1 OK");
    // Five bytes are less than a frame, so they stay pending. If Reset kept them, they would stand
    // in front of the getport:2 frame below and spoil it.
    codec.Feed(Frames({"getport:1"}).substr(0, 5));
    codec.Reset();
    EXPECT_FALSE(codec.Admitted());
    EXPECT_TRUE(codec.Pending().empty());
    EXPECT_TRUE(codec.Feed("VNTPIPE 1 OK").admitted);
    EXPECT_EQ(codec.Feed(Frames({"getport:2"})).messages, Messages{"getport:2"});
}

TEST(AdminCodecTest, WireRefusesMessagesBeyondTheServersLimit) {
    struct Case {
        size_t pathLength;  // "setfile:" and the path: 270 characters fit, 308 do not
        bool fits;
    } cases[] = {{1, true}, {260, true}, {262, true}, {300, false}, {2000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pathLength);
        std::string command = "setfile:" + std::string(c.pathLength, 'p');
        if (c.fits) {
            std::string wire = AdminCodec::Wire(command);
            // The limit counts bytes of the encoded wire form, not characters of the command.
            EXPECT_LE(wire.size(), AdminCodec::kMaxMessageBytes);
            std::string frame = FromPipeUtf16(wire);
            // DecodePipeFrame is given the frame without its line end. The assertion comes first
            // because pop_back on an empty string is undefined.
            ASSERT_TRUE(frame.ends_with('\n'));
            frame.pop_back();
            EXPECT_EQ(DecodePipeFrame(frame), command);
        } else {
            EXPECT_EQ(FailureOf([&] { AdminCodec::Wire(command); }), AdminFailure::Usage);
        }
    }
}

TEST(BridgeFailureTest, WithoutErrorOutputTheExitCodeTellsWhy) {
    // With empty error output the exit code is the sole evidence. 255 is what ssh returns for its
    // own errors, so it counts as no server reached. An exit with 0 is still a lost connection,
    // and so is an end without a code.
    struct Case {
        std::optional<int> code;
        AdminFailure failure;
    } cases[] = {{3, AdminFailure::NoServer},
                 {4, AdminFailure::Busy},
                 {5, AdminFailure::NotAllowed},
                 {255, AdminFailure::NoServer},
                 {0, AdminFailure::ConnectionLost},
                 {42, AdminFailure::ConnectionLost},
                 {std::nullopt, AdminFailure::ConnectionLost}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.value_or(-1));
        EXPECT_EQ(ClassifyBridgeEnd("srv1", c.code, "").failure, c.failure);
    }
}

TEST(ServerQueriesTest, TheInitialBatchStartsWithTheVersionAndStatusAddsWhatItLeavesOut) {
    Messages initial = InitialQueries("8.1.0");
    // The checks below index this batch and compare 23 entries, so another size must end the test
    // here.
    ASSERT_EQ(initial.size(), 23u);
    EXPECT_EQ(initial.front(), "getcompatible:8.1.0");
    EXPECT_EQ(initial[1], "cllist");
    EXPECT_EQ(initial[21], "getconfigpath");
    EXPECT_EQ(initial.back(), "getdamagedlists");
    Messages status = StatusQueries("8.1.0");
    // The status batch repeats the initial one unchanged and in order, then adds three queries, 26
    // in all.
    EXPECT_EQ(Messages(status.begin(), status.begin() + 23), initial);
    EXPECT_EQ(Messages(status.begin() + 23, status.end()),
              (Messages{"getsameusers", "getdobackup", "geteditsince"}));
}

}  // namespace
}  // namespace vnt
