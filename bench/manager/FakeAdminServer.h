// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stand-in for vntserver's admin socket, for the manager benchmark: it listens at a path,
// admits one manager with the OK handshake and then sends what a script gives it, one frame
// per socket message as the server does, from its own thread. What the manager sends is read
// and dropped.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace vnt::bench {

class FakeAdminServer {
  public:
    using Send = std::function<void(const std::string& message)>;
    using Script = std::function<void(const Send& send)>;

    // Listens at path (replacing a stale socket file); throws std::runtime_error on failure.
    explicit FakeAdminServer(std::filesystem::path path);
    ~FakeAdminServer();
    FakeAdminServer(const FakeAdminServer&) = delete;
    FakeAdminServer& operator=(const FakeAdminServer&) = delete;

    // Accepts one manager on a thread of its own and runs the script there.
    void Serve(Script script);

  private:
    void Run(const Script& script);
    void Drain(int connection);

    std::filesystem::path path_;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::thread drainer_;
};

}  // namespace vnt::bench
