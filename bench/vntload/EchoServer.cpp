// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/EchoServer.h"

#include <array>

namespace vntload {

// Accepts loopback connections on one io_context that all the threads run, and gives each
// connection its own coroutine, which writes back what a read delivered before it reads again. The
// accept coroutine is queued before the threads start, so run() finds work and does not return at
// once. Destruction stops the io_context first, since run() would otherwise never return and the
// joins would hang.
EchoServer::EchoServer(int threads)
    : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
    asio::co_spawn(io_, Accept(), asio::detached);
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { io_.run(); });
}

EchoServer::~EchoServer() {
    io_.stop();
    for (auto& thread : threads_) thread.join();
}

asio::awaitable<void> EchoServer::Accept() {
    for (;;) {
        asio::ip::tcp::socket socket = co_await acceptor_.async_accept(asio::use_awaitable);
        // Without this, Nagle's algorithm could hold back small replies and lower the measured
        // ceiling.
        socket.set_option(asio::ip::tcp::no_delay(true));
        asio::co_spawn(io_, Echo(std::move(socket)), asio::detached);
    }
}

asio::awaitable<void> EchoServer::Echo(asio::ip::tcp::socket socket) {
    std::array<char, 16 * 1024> buffer;
    try {
        for (;;) {
            const std::size_t got =
                co_await socket.async_read_some(asio::buffer(buffer), asio::use_awaitable);
            co_await asio::async_write(socket, asio::buffer(buffer.data(), got),
                                       asio::use_awaitable);
        }
    } catch (const std::exception&) {
        // The client closed the connection, or the server is stopping.
    }
}

}  // namespace vntload
