#pragma once
// The command server on Asio: the bound acceptors (IPv4 and, where available, IPv6), the
// connections and the worker threads that serve them. Each worker runs an io_context of its own
// and new connections are dealt to them in turn, so a connection's work never crosses threads
// and no worker waits on another's queue.
#include <asio/awaitable.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "CommandProcessor.h"
#include "ConnectionSet.h"
#include "ICommandServer.h"

namespace vnt {

class AsioCommandServer final : public ICommandServer {
  public:
    AsioCommandServer(TVantorServerService& service, int port);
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
    asio::io_context& NextContext();
    asio::awaitable<void> AcceptLoop(asio::ip::tcp::acceptor& acceptor);
    void CloseAcceptors();

    TVantorServerService& service_;
    TCommandProcessor processor_;
    ConnectionSet connections_;
    // Declared after what the coroutines use, so they are destroyed first.
    std::vector<std::unique_ptr<asio::io_context>> contexts_;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    unsigned nextContext_ = 0;  // accept loops only, on the first context's thread
    std::vector<std::unique_ptr<asio::ip::tcp::acceptor>> acceptors_;
    std::vector<std::thread> workers_;
    std::atomic<bool> listening_{false};
    bool stopped_ = false;
    int port_ = 0;
};

}  // namespace vnt
