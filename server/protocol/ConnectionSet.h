#pragma once
// The open connections of one command server, so that stopping it can close them all and
// wait until each has run its disconnect handling. Thread-safe.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vnt {

class TcpConnection;

class ConnectionSet {
  public:
    // False once the set is closed (the server is stopping): the connection is not served.
    bool Add(std::shared_ptr<TcpConnection> connection);
    void Remove(const TcpConnection* connection);
    // Refuses further connections and asks every open one to end.
    void CloseAll();
    // True when every connection ended within the time.
    bool WaitEmpty(std::chrono::milliseconds timeout);
    // The connections that never ended, leaving the set empty.
    std::vector<std::shared_ptr<TcpConnection>> TakeRemaining();

  private:
    std::mutex lock_;
    std::condition_variable emptied_;
    std::unordered_map<const TcpConnection*, std::shared_ptr<TcpConnection>> open_;
    bool closed_ = false;
};

}  // namespace vnt
