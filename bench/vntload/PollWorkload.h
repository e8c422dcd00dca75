// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "bench/vntload/LoadOptions.h"
#include "bench/vntload/Workload.h"

namespace vntload {

// Registered connections that alternate FILESTAT and GETFILE, as workstations do all day. Each
// connection downloads the file once while it is set up, so the loop measures the steady state
// in which GETFILE answers "unchanged".
class PollWorkload : public Workload {
  public:
    explicit PollWorkload(const LoadOptions& options);

    asio::awaitable<void> SetUp(BufferedConnection& connection, int index) const override;
    bool Loops() const override { return true; }
    asio::awaitable<std::uint64_t> Step(BufferedConnection& connection,
                                        std::uint64_t step) const override;

  private:
    std::string version_;
    std::string prefix_;
};

}  // namespace vntload
