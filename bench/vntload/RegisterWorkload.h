// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "bench/vntload/LoadOptions.h"
#include "bench/vntload/Workload.h"

namespace vntload {

// Connects and registers each connection, then only keeps it open: the idle workstations of an
// office. Its figures are the set-up rate and latency.
class RegisterWorkload : public Workload {
  public:
    explicit RegisterWorkload(const LoadOptions& options);

    asio::awaitable<void> SetUp(BufferedConnection& connection, int index) const override;
    bool Loops() const override { return false; }
    asio::awaitable<std::uint64_t> Step(BufferedConnection& connection,
                                        std::uint64_t step) const override;

  private:
    std::string version_;
    std::string prefix_;
};

}  // namespace vntload
