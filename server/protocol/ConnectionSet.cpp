#include "ConnectionSet.h"

#include "TcpConnection.h"

namespace vnt {

bool ConnectionSet::Add(std::shared_ptr<TcpConnection> connection) {
    std::lock_guard guard(lock_);
    if (closed_) return false;
    const TcpConnection* key = connection.get();
    open_.emplace(key, std::move(connection));
    return true;
}

void ConnectionSet::Remove(const TcpConnection* connection) {
    std::shared_ptr<TcpConnection> removed;  // released outside the lock
    std::lock_guard guard(lock_);
    const auto found = open_.find(connection);
    if (found == open_.end()) return;
    removed = std::move(found->second);
    open_.erase(found);
    if (open_.empty()) emptied_.notify_all();
}

void ConnectionSet::CloseAll() {
    std::vector<std::shared_ptr<TcpConnection>> open;
    {
        std::lock_guard guard(lock_);
        closed_ = true;
        for (const auto& [key, connection] : open_) open.push_back(connection);
    }
    for (const auto& connection : open) connection->Disconnect();
}

bool ConnectionSet::WaitEmpty(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return emptied_.wait_for(guard, timeout, [this] { return open_.empty(); });
}

std::vector<std::shared_ptr<TcpConnection>> ConnectionSet::TakeRemaining() {
    std::lock_guard guard(lock_);
    std::vector<std::shared_ptr<TcpConnection>> remaining;
    for (auto& [key, connection] : open_) remaining.push_back(std::move(connection));
    open_.clear();
    return remaining;
}

}  // namespace vnt
