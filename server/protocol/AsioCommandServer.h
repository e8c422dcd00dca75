// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command server on Asio: the bound acceptors (IPv4 and, where available, IPv6), the
// connections and the threads that serve them. One command loop serves every connection's
// command lines: a line costs a few microseconds, and one thread that finds many connections
// ready at once answers them all without handing work between threads or waking one per
// connection. Phrase file transfers, which copy a megabyte or more each, run on transfer lanes,
// one thread per core (at least four) with an io_context of its own.
#include <asio/awaitable.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "server/protocol/CommandProcessor.h"
#include "server/protocol/ConnectionSet.h"
#include "server/protocol/RateLimitedLog.h"
#include "server/protocol/SpareDescriptor.h"
#include "server/protocol/TcpCommandServer.h"
#include "server/protocol/TransferLanes.h"
#include "server/service/ICommandServer.h"

namespace vnt {

class AsioCommandServer final : public ICommandServer {
  public:
    AsioCommandServer(VantorService& service, int port, const ConnectionLimits& limits = {});
    ~AsioCommandServer() override;

    void Stop() override;
    bool Listening() const override { return listening_; }
    // The port actually bound (useful when 0 was asked for).
    int Port() const { return port_; }

    static constexpr std::chrono::milliseconds kStopWait{5000};

  private:
    void Bind(int port);
    void BindIpv6(bool portWasChosen);
    void RunWorker(asio::io_context& context);
    asio::awaitable<void> AcceptLoop(asio::ip::tcp::acceptor& acceptor);
    // After a failed accept: true to accept again at once, false to pause first.
    bool Recover(const std::error_code& error, asio::ip::tcp::acceptor& acceptor);
    void Serve(asio::ip::tcp::socket socket);
    // Closes quiet unregistered connections and writes the counts the rate-limited log lines
    // hold back; runs on the command loop.
    asio::awaitable<void> SweepLoop();
    void CloseAcceptors();

    VantorService& service_;
    CommandProcessor processor_;
    const ConnectionLimits limits_;
    ConnectionSet connections_;
    SpareDescriptor spare_;
    RateLimitedLog outOfDescriptorsLog_;
    RateLimitedLog crowdedAddressLog_;
    // Declared after what the coroutines use, so they are destroyed first. The first is the
    // command loop, the others are the transfer lanes.
    std::vector<std::unique_ptr<asio::io_context>> contexts_;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::unique_ptr<TransferLanes> lanes_;
    std::vector<std::unique_ptr<asio::ip::tcp::acceptor>> acceptors_;
    std::vector<std::thread> workers_;
    std::atomic<bool> listening_{false};
    bool stopped_ = false;
    int port_ = 0;
};

}  // namespace vnt
