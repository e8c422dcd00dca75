// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/AsioCommandServer.h"

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/ip/v6_only.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <cerrno>
#include <future>
#include <stdexcept>

#include "common/RangeCheck.h"
#include "server/protocol/ProtocolText.h"
#include "server/protocol/TcpCommandServer.h"
#include "server/protocol/TcpConnection.h"
#include "server/protocol/UsableCpus.h"
#include "server/service/VantorService.h"

namespace vnt {

namespace {

using Tcp = asio::ip::tcp;

// Each sendfile(2) call copies as much as the socket takes before the lane moves on. More lanes
// than cores keep the copying going while some lanes wait: on two cores, four lanes carried
// 10-25% more than two at 16 concurrent downloads.
constexpr unsigned kMinimumLanes = 4;
// After a failed accept that could not be resolved at once, a moment before the next try.
constexpr std::chrono::milliseconds kAcceptRetryDelay{100};
// Quiet unregistered connections are looked for this often: a quarter of their limit, so they
// are closed within a quarter of it too late at most, but no more often than this.
constexpr std::chrono::milliseconds kShortestSweep{100};
constexpr std::chrono::milliseconds kLongestSweep{5000};

// One lane per CPU the server may run on, not per CPU online: a server pinned to two cores of a
// large machine would otherwise spread its connections over lanes that only take turns.
unsigned LaneCount() {
    return std::max(kMinimumLanes, UsableCpuCount());
}

void Listen(Tcp::acceptor& acceptor, const Tcp::endpoint& endpoint) {
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    // Without this the IPv6 socket would also take the IPv4 addresses the other one holds.
    if (endpoint.protocol() == Tcp::v6()) acceptor.set_option(asio::ip::v6_only(true));
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
    // So that a waiting connection can be taken outside Asio without ever blocking.
    acceptor.non_blocking(true);
}

bool MeansNoIpv6(const std::error_code& error) {
    return error == asio::error::address_family_not_supported ||
           error == std::errc::address_not_available || error == std::errc::protocol_not_supported;
}

// Asio reports socket errors in its own category, which does not compare equal to std::errc.
bool MeansOutOfDescriptors(const std::error_code& error) {
    return error.category() == asio::error::get_system_category() &&
           (error.value() == EMFILE || error.value() == ENFILE);
}

std::string PeerAddress(const Tcp::socket& socket) {
    std::error_code error;
    const auto peer = socket.remote_endpoint(error);
    return error ? std::string() : peer.address().to_string();
}

std::chrono::milliseconds SweepInterval(std::chrono::milliseconds limit) {
    return std::clamp(limit / 4, kShortestSweep, kLongestSweep);
}

}  // namespace

std::unique_ptr<ICommandServer> MakeTcpCommandServer(VantorService& service, int port,
                                                     const ConnectionLimits& limits) {
    return std::make_unique<AsioCommandServer>(service, port, limits);
}

AsioCommandServer::AsioCommandServer(VantorService& service, int port,
                                     const ConnectionLimits& limits)
    : service_(service),
      processor_(service),
      limits_(limits),
      connections_(limits.maxUnregisteredPerAddress),
      outOfDescriptorsLog_(
          service.GetClock(), [&service](auto line) { service.WriteLog(line, LogKind::Error); },
          std::string(tcp::kLogOutOfDescriptors)),
      crowdedAddressLog_(
          service.GetClock(), [&service](auto line) { service.WriteLog(line, LogKind::Warning); },
          std::string(tcp::kLogCrowdedAddress)) {
    CheckRange(port, 0, 65535);
    std::vector<asio::io_context*> lanes;
    for (unsigned i = 0; i <= LaneCount(); ++i) {
        contexts_.push_back(std::make_unique<asio::io_context>(1));  // one thread each
        work_.push_back(asio::make_work_guard(*contexts_.back()));
        if (i > 0) lanes.push_back(contexts_.back().get());
    }
    lanes_ = std::make_unique<TransferLanes>(std::move(lanes));
    Bind(port);
    listening_ = true;
    for (auto& acceptor : acceptors_) {
        asio::co_spawn(acceptor->get_executor(), AcceptLoop(*acceptor), asio::detached);
    }
    asio::co_spawn(*contexts_.front(), SweepLoop(), asio::detached);
    for (auto& context : contexts_) {
        workers_.emplace_back([this, &context = *context] { RunWorker(context); });
    }
}

AsioCommandServer::~AsioCommandServer() {
    try {
        Stop();
    } catch (const std::exception&) {
        // Destruction goes on; the server is gone either way.
    }
}

void AsioCommandServer::Bind(int port) {
    auto ipv4 = std::make_unique<Tcp::acceptor>(*contexts_.front());
    try {
        Listen(*ipv4, Tcp::endpoint(asio::ip::address_v4::any(), static_cast<uint16_t>(port)));
    } catch (const std::system_error& failure) {
        throw std::runtime_error(failure.code().message());
    }
    port_ = ipv4->local_endpoint().port();
    acceptors_.push_back(std::move(ipv4));
    BindIpv6(port == 0);
}

void AsioCommandServer::BindIpv6(bool portWasChosen) {
    auto ipv6 = std::make_unique<Tcp::acceptor>(*contexts_.front());
    try {
        Listen(*ipv6, Tcp::endpoint(asio::ip::address_v6::any(), static_cast<uint16_t>(port_)));
    } catch (const std::system_error& failure) {
        // A host without IPv6 is served on IPv4 alone; so is a chosen port that happens to be
        // taken on IPv6.
        if (MeansNoIpv6(failure.code())) return;
        if (portWasChosen && failure.code() == asio::error::address_in_use) return;
        throw std::runtime_error(failure.code().message());
    }
    acceptors_.push_back(std::move(ipv6));
}

void AsioCommandServer::RunWorker(asio::io_context& context) {
    while (true) {
        try {
            context.run();
            return;
        } catch (const std::exception& failure) {
            service_.WriteLog(std::string(tcp::kLogListenError) + failure.what(), LogKind::Error);
        }
    }
}

asio::awaitable<void> AsioCommandServer::AcceptLoop(Tcp::acceptor& acceptor) {
    asio::steady_timer pause(acceptor.get_executor());
    while (acceptor.is_open()) {
        std::error_code error;
        Tcp::socket socket =
            co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
        if (error == asio::error::operation_aborted || !acceptor.is_open()) co_return;
        if (!error) {
            Serve(std::move(socket));
        } else if (!Recover(error, acceptor)) {
            pause.expires_after(kAcceptRetryDelay);
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
        }
    }
}

bool AsioCommandServer::Recover(const std::error_code& error, Tcp::acceptor& acceptor) {
    if (!MeansOutOfDescriptors(error)) {
        service_.WriteLog(std::string(tcp::kLogListenError) + error.message(), LogKind::Error);
        return false;
    }
    // The connections already open go on being served; the waiting one is closed rather
    // than left to time out, and the next one is taken as soon as a descriptor is free.
    outOfDescriptorsLog_.Count();
    return spare_.CloseWaitingConnection(acceptor.native_handle());
}

void AsioCommandServer::Serve(Tcp::socket socket) {
    std::string address = PeerAddress(socket);
    auto connection = std::make_shared<TcpConnection>(std::move(socket), address, processor_,
                                                      connections_, *lanes_, limits_.uploadPace);
    switch (connections_.Add(connection, address)) {
        case ConnectionSet::Admission::Served:
            connection->Start();
            return;
        case ConnectionSet::Admission::Crowded:
            crowdedAddressLog_.Count();
            return;  // closed unserved with the connection object
        case ConnectionSet::Admission::Stopping:
            return;
    }
}

asio::awaitable<void> AsioCommandServer::SweepLoop() {
    asio::steady_timer timer(*contexts_.front());
    const auto limitMs = static_cast<uint32_t>(limits_.unregisteredSilence.count());
    while (listening_) {
        timer.expires_after(SweepInterval(limits_.unregisteredSilence));
        std::error_code error;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
        if (error) co_return;
        connections_.CloseQuietUnregistered(service_.GetClock().TickCount(), limitMs);
        outOfDescriptorsLog_.Flush();
        crowdedAddressLog_.Flush();
        processor_.FlushLogs();
    }
}

void AsioCommandServer::Stop() {
    if (stopped_) return;
    stopped_ = true;
    listening_ = false;
    CloseAcceptors();
    connections_.CloseAll();
    connections_.WaitEmpty(kStopWait);
    for (auto& guard : work_) guard.reset();
    for (auto& context : contexts_) context->stop();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    // Connections that did not end in time still leave the registry properly.
    for (const auto& connection : connections_.TakeRemaining()) connection->FinishAbandoned();
}

void AsioCommandServer::CloseAcceptors() {
    for (auto& acceptor : acceptors_) {
        auto closed = std::make_shared<std::promise<void>>();
        std::future<void> done = closed->get_future();
        asio::post(acceptor->get_executor(), [&acceptor = *acceptor, closed] {
            std::error_code ignored;
            acceptor.close(ignored);
            closed->set_value();
        });
        done.wait_for(kStopWait);
    }
}

}  // namespace vnt
