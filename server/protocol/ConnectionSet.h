// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The open connections of one command server, so that stopping it can close them all and
// wait until each has run its disconnect handling. It also keeps apart the connections that
// have not registered yet: at most a set number of them per peer address, and those that stay
// silent too long are closed. Thread-safe.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vnt {

class TcpConnection;

class ConnectionSet {
  public:
    static constexpr int kDefaultMaxUnregisteredPerAddress = 64;

    explicit ConnectionSet(int maxUnregisteredPerAddress = kDefaultMaxUnregisteredPerAddress);

    enum class Admission { Served, Stopping, Crowded };
    // Served: the connection is in the set and counts as unregistered for its address.
    // Stopping: the server is stopping. Crowded: its address has the most unregistered
    // connections allowed already. In the last two cases the connection is not served.
    Admission Add(std::shared_ptr<TcpConnection> connection, const std::string& address);
    // The connection registered: it no longer counts against its address.
    void Registered(const TcpConnection* connection);
    void Remove(const TcpConnection* connection);
    // Closes every connection that has not registered and sent no line for `limitMs` before
    // `now` (tick counter). Runs on the command loop.
    void CloseQuietUnregistered(uint32_t now, uint32_t limitMs);
    // Refuses further connections and asks every open one to end.
    void CloseAll();
    // True when every connection ended within the time.
    bool WaitEmpty(std::chrono::milliseconds timeout);
    // The connections that never ended, leaving the set empty.
    std::vector<std::shared_ptr<TcpConnection>> TakeRemaining();

  private:
    struct Member {
        std::shared_ptr<TcpConnection> connection;
        std::string address;
        bool unregistered = true;
    };
    void Uncount_Locked(Member& member);  // caller holds lock_

    std::mutex lock_;
    std::condition_variable emptied_;
    std::unordered_map<const TcpConnection*, Member> open_;
    // Peer address -> its connections that have not registered.
    std::unordered_map<std::string, int> unregistered_;
    const int maxUnregisteredPerAddress_;
    bool closed_ = false;
};

}  // namespace vnt
