// SPDX-License-Identifier: GPL-3.0-or-later
// CommandSocket's read over a loopback connection: after a read that emptied the socket it waits
// for the next data instead of trying first, so data must never be left unseen, whenever it
// arrives.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <optional>
#include <string>

#include "server/protocol/CommandSocket.h"

namespace vnt::test {
namespace {

using namespace std::chrono_literals;

struct ReadResult {
    std::error_code error;
    std::string bytes;
};

// A CommandSocket on the server side of a loopback connection, its peer, and the loop.
class Connection {
  public:
    Connection() {
        asio::ip::tcp::acceptor acceptor(context_, {asio::ip::make_address("127.0.0.1"), 0});
        peer_.connect(acceptor.local_endpoint());
        socket_.emplace(acceptor.accept());
        socket_->non_blocking(true);
    }

    // Starts a read of at most `size` bytes (up to kLargestCommandRead).
    void StartRead(size_t size) {
        result_.reset();
        received_.clear();
        socket_->async_receive_into(
            size, [this](std::string_view bytes) { received_.append(bytes); },
            [this, size](std::error_code error, size_t count) {
                EXPECT_LE(count, size);
                EXPECT_EQ(count, received_.size());
                result_ = ReadResult{error, received_};
            });
    }

    // Runs the loop until the read started last completes; nothing when it does not within a
    // second, which is a read that missed its data.
    std::optional<ReadResult> Finish() {
        const auto deadline = std::chrono::steady_clock::now() + 1s;
        context_.restart();
        while (!result_ && std::chrono::steady_clock::now() < deadline) context_.run_for(5ms);
        return result_;
    }

    std::optional<ReadResult> Read(size_t size) {
        StartRead(size);
        return Finish();
    }

    void Send(const std::string& bytes) { asio::write(peer_, asio::buffer(bytes)); }

    // Lets the loop wait for readiness with the read started last pending.
    void Wait() {
        context_.restart();
        context_.run_for(1ms);
    }

    // The peer ends the connection: with a reset, or with the end of the stream.
    void EndPeer(bool reset) {
        if (reset) peer_.set_option(asio::socket_base::linger(true, 0));
        peer_.close();
    }

    void CloseSocket() { socket_->close(); }
    bool ReadCompleted() const { return result_.has_value(); }

  private:
    asio::io_context context_;
    asio::ip::tcp::socket peer_{context_};
    std::optional<CommandSocket> socket_;
    std::string received_;
    std::optional<ReadResult> result_;
};

constexpr size_t kWhole = 64;

TEST(CommandSocketTest, DataIsReadWhetherItCameBeforeOrWhileTheReadWaited) {
    // The reader empties the socket every time, then the next line comes in one of the ways a
    // workstation's next request can: already there, arriving while the read waits, or arriving
    // after the loop last looked for readiness but before the read started.
    Connection connection;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const std::string line = "FILESTAT " + std::to_string(round) + "\r\n";
        std::optional<ReadResult> read;
        switch (round % 3) {
            case 0:
                connection.Send(line);
                read = connection.Read(kWhole);
                break;
            case 1:
                connection.StartRead(kWhole);
                connection.Wait();
                connection.Send(line);
                read = connection.Finish();
                break;
            case 2:
                connection.Send(line);
                connection.Wait();
                read = connection.Read(kWhole);
                break;
        }
        ASSERT_TRUE(read);
        ASSERT_FALSE(read->error);
        ASSERT_EQ(read->bytes, line);
    }
}

TEST(CommandSocketTest, AReadThatFillsItsBufferLeavesTheRestForTheNext) {
    Connection connection;
    connection.Send("0123456789\n");
    for (const std::string expected : {"0123", "4567", "89\n"}) {
        const std::optional<ReadResult> read = connection.Read(4);
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->error);
        EXPECT_EQ(read->bytes, expected);
    }
    // The socket is empty now: the next read waits for new data.
    connection.StartRead(4);
    connection.Wait();
    EXPECT_FALSE(connection.ReadCompleted());
    connection.Send("x");
    const std::optional<ReadResult> read = connection.Finish();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bytes, "x");
}

TEST(CommandSocketTest, AnEndThatCameWithTheLastBytesIsSeenByTheNextRead) {
    // The bytes and the end reach the socket while the read waits, so the loop learns of both
    // at once and no later readiness follows.
    struct Case {
        const char* name;
        std::string bytes;
        bool reset;
        std::error_code end;
    };
    const Case cases[] = {
        {"a line, then the end of the stream", "FILESTAT\r\n", false, asio::error::eof},
        {"part of a line, then the end of the stream", "FILES", false, asio::error::eof},
        {"part of a line, then a reset", "FILES", true, asio::error::connection_reset},
        {"a blank line, then a reset", "FILESTAT\r\n\r\n", true, asio::error::connection_reset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection;
        connection.StartRead(kWhole);
        connection.Wait();
        connection.Send(c.bytes);
        connection.EndPeer(c.reset);
        std::optional<ReadResult> read = connection.Finish();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->bytes, c.bytes);
        read = connection.Read(kWhole);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->error, c.end);
    }
}

TEST(CommandSocketTest, ClosingTheSocketCancelsAWaitingRead) {
    Connection connection;
    connection.StartRead(kWhole);
    connection.Wait();
    connection.CloseSocket();
    const std::optional<ReadResult> read = connection.Finish();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->error, asio::error::operation_aborted);
}

}  // namespace
}  // namespace vnt::test
