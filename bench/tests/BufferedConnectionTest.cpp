// SPDX-License-Identifier: GPL-3.0-or-later
// The client connection against a loopback peer that sends a line, a payload and what follows
// it in one stream: a skipped payload takes exactly its own bytes, however they arrive.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <thread>

#include "bench/vntload/BufferedConnection.h"

namespace vntload {
namespace {

using asio::ip::tcp;

struct Received {
    std::string head;
    std::array<char, 8> afterPayload{};
    std::string tail;
};

// Sends `stream` from a thread of its own (with `sendBuffer` as SO_SNDBUF when not 0, so that
// a small one makes it arrive in many pieces) and reads it back as a download's reader does.
Received SkipThroughPayload(const std::string& stream, std::uint64_t payload, int sendBuffer) {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    std::thread sender([&acceptor, &stream, sendBuffer] {
        tcp::socket peer = acceptor.accept();
        if (sendBuffer > 0) peer.set_option(asio::socket_base::send_buffer_size(sendBuffer));
        asio::write(peer, asio::buffer(stream));
        peer.shutdown(tcp::socket::shutdown_send);
        std::array<char, 1> end{};
        std::error_code ignored;
        peer.read_some(asio::buffer(end), ignored);  // until the reader has closed
    });
    Received received;
    std::exception_ptr failure;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            BufferedConnection connection(co_await asio::this_coro::executor);
            co_await connection.Connect(acceptor.local_endpoint());
            received.head = co_await connection.ReadLine();
            co_await connection.Skip(payload);
            co_await connection.ReadExact(received.afterPayload);
            received.tail = co_await connection.ReadLine();
        },
        [&failure](std::exception_ptr thrown) { failure = thrown; });
    io.run();
    sender.join();
    if (failure) std::rethrow_exception(failure);
    return received;
}

TEST(BufferedConnectionTest, SkipTakesExactlyThePayloadWhateverItsSizeAndPace) {
    const std::string marker = "AFTERPAY";
    for (const std::uint64_t size :
         {std::uint64_t{0}, std::uint64_t{5}, std::uint64_t{64 * 1024 - 9},
          std::uint64_t{1024 * 1024}, std::uint64_t{3 * 1024 * 1024 + 7}}) {
        for (const int sendBuffer : {0, 4096}) {
            SCOPED_TRACE(std::to_string(size) + " bytes, send buffer " +
                         std::to_string(sendBuffer));
            // The payload is made of the marker's first letter, so a skip one byte short or
            // long shows in what is read after it.
            const std::string stream = "200 Ok\r\n" + std::string(size, 'A') + marker + "end\n";
            const Received received = SkipThroughPayload(stream, size, sendBuffer);
            EXPECT_EQ(received.head, "200 Ok");
            EXPECT_EQ(std::string(received.afterPayload.data(), received.afterPayload.size()),
                      marker);
            EXPECT_EQ(received.tail, "end");
        }
    }
}

TEST(BufferedConnectionTest, APayloadCutShortByTheEndOfTheStreamFails) {
    const std::string stream = "200 Ok\r\n" + std::string(200 * 1024, 'p');
    EXPECT_ANY_THROW(SkipThroughPayload(stream, 300 * 1024, 0));
}

}  // namespace
}  // namespace vntload
