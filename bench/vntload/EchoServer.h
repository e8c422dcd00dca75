// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <asio.hpp>
#include <thread>
#include <vector>

namespace vntload {

// A trivial echo server on 127.0.0.1 (a free port) that sends every byte back as it arrives.
// Run against it, the line workload shows the load generator's own ceiling on this machine.
// Runs on its own threads from construction to destruction; a failing connection just ends.
class EchoServer {
  public:
    explicit EchoServer(int threads);
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    asio::ip::tcp::endpoint Endpoint() const { return acceptor_.local_endpoint(); }

  private:
    asio::awaitable<void> Accept();
    static asio::awaitable<void> Echo(asio::ip::tcp::socket socket);

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::vector<std::thread> threads_;
};

}  // namespace vntload
