// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/ConnectionSet.h"

#include "server/protocol/TcpConnection.h"

namespace vnt {

// Tracks open connections under one mutex, together with a count per address of those not yet
// registered. Add raises the count, and Registered or Remove lowers it, whichever comes first.
// Shutdown runs CloseAll, then WaitEmpty, which sleeps until Remove takes out the last member, and
// TakeRemaining collects what is left after a timeout.
ConnectionSet::ConnectionSet(int maxUnregisteredPerAddress)
    : maxUnregisteredPerAddress_(maxUnregisteredPerAddress) {}

ConnectionSet::Admission ConnectionSet::Add(std::shared_ptr<TcpConnection> connection,
                                            const std::string& address) {
    std::lock_guard guard(lock_);
    if (closed_) return Admission::Stopping;
    int& count = unregistered_[address];
    if (count >= maxUnregisteredPerAddress_) return Admission::Crowded;
    ++count;
    // The key is read before the pointer is moved into the member.
    const TcpConnection* key = connection.get();
    open_.emplace(key, Member{std::move(connection), address});
    return Admission::Served;
}

void ConnectionSet::Registered(const TcpConnection* connection) {
    std::lock_guard guard(lock_);
    const auto found = open_.find(connection);
    if (found != open_.end()) Uncount_Locked(found->second);
}

void ConnectionSet::Uncount_Locked(Member& member) {
    // The flag makes a second call harmless: a connection that registered and is later removed is
    // subtracted once only.
    if (!member.unregistered) return;
    member.unregistered = false;
    const auto count = unregistered_.find(member.address);
    // Addresses with no unregistered connections are dropped, so the map does not grow with every
    // peer seen.
    if (count != unregistered_.end() && --count->second <= 0) unregistered_.erase(count);
}

void ConnectionSet::Remove(const TcpConnection* connection) {
    // Declared before the guard, so it is destroyed after the unlock; a connection destructor that
    // runs here does not hold lock_.
    std::shared_ptr<TcpConnection> removed;  // released outside the lock
    std::lock_guard guard(lock_);
    const auto found = open_.find(connection);
    if (found == open_.end()) return;
    Uncount_Locked(found->second);
    removed = std::move(found->second.connection);
    open_.erase(found);
    if (open_.empty()) emptied_.notify_all();
}

void ConnectionSet::CloseQuietUnregistered(uint32_t now, uint32_t limitMs) {
    std::lock_guard guard(lock_);
    for (auto& [key, member] : open_) {
        // Runs with lock_ held, so CloseIfQuiet must not call back into this set on the same
        // thread.
        if (member.unregistered) member.connection->CloseIfQuiet(now, limitMs);
    }
}

void ConnectionSet::CloseAll() {
    std::vector<std::shared_ptr<TcpConnection>> open;
    {
        std::lock_guard guard(lock_);
        closed_ = true;
        for (const auto& [key, member] : open_) open.push_back(member.connection);
    }
    // Works on copies after unlocking: the pointers keep the connections alive, and a Remove
    // triggered by Disconnect can take lock_ and change the map without disturbing this loop.
    for (const auto& connection : open) connection->Disconnect();
}

bool ConnectionSet::WaitEmpty(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return emptied_.wait_for(guard, timeout, [this] { return open_.empty(); });
}

std::vector<std::shared_ptr<TcpConnection>> ConnectionSet::TakeRemaining() {
    std::lock_guard guard(lock_);
    std::vector<std::shared_ptr<TcpConnection>> remaining;
    for (auto& [key, member] : open_) remaining.push_back(std::move(member.connection));
    open_.clear();
    unregistered_.clear();
    return remaining;
}

}  // namespace vnt
