// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "bench/vntload/BufferedConnection.h"

namespace vntload {

// What the connections of a run do: set each new connection up, then (for the workloads that
// loop) send one request after another. One instance serves all connections on all worker
// threads, so implementations keep no per-connection state and change nothing after
// construction. Failures throw; the runner counts them per connection.
class Workload {
  public:
    virtual ~Workload() = default;

    // Prepares connection number `index` right after it connected.
    virtual asio::awaitable<void> SetUp(BufferedConnection& connection, int index) const = 0;
    // False for a workload whose connections only stay open once set up.
    virtual bool Loops() const = 0;
    // Request number `step` of one connection and its whole reply; returns the payload bytes.
    virtual asio::awaitable<std::uint64_t> Step(BufferedConnection& connection,
                                                std::uint64_t step) const = 0;
};

}  // namespace vntload
