// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real service object for tests of the admin channel: temporary data and documents folders,
// config.ini with a UDP port the system picks, and a TCP command server stand-in that records
// the ports it was started on and fails for ports the test marks as taken.
#include <asio/io_context.hpp>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "server/service/VantorService.h"
#include "tests/support/TempFolder.h"

namespace vnt::test {

class ServiceHarness {
  public:
    ServiceHarness();
    ~ServiceHarness();

    VantorService& Service() { return *service_; }
    asio::io_context& Loop() { return loop_; }
    std::filesystem::path DataDir() const { return folder_ / "data"; }
    std::filesystem::path DocumentsDir() const { return folder_ / "documents"; }
    const std::filesystem::path& Root() const { return folder_.Path(); }

    // ServiceStart, and the queue emptied of what the start pushed.
    void Start();
    // The messages queued for the manager since the last call, in order.
    std::vector<std::string> TakeMessages();
    // Handles one admin message and returns what it queued.
    std::vector<std::string> Run(const std::string& message);
    // Adds a registry entry the way a registering client does.
    void AddClient(const std::string& workGroup, const std::string& computer,
                   const std::string& user, bool connected);
    bool LogHas(const std::string& text) const;

    void TakePort(int port);
    std::vector<int> StartedPorts() const;

  private:
    TempFolder folder_;
    asio::io_context loop_;
    mutable std::mutex lock_;
    std::set<int> takenPorts_;
    std::vector<int> startedPorts_;
    std::unique_ptr<VantorService> service_;
};

}  // namespace vnt::test
