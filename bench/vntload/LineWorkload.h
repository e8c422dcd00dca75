// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "bench/vntload/LoadOptions.h"
#include "bench/vntload/Workload.h"

namespace vntload {

// Sends one configured line and reads one reply line, for any line protocol and for the echo
// server; optionally reads the greeting and registers before the loop. A reply that does not
// start with the expected prefix is a failure.
class LineWorkload : public Workload {
  public:
    explicit LineWorkload(const LoadOptions& options);

    asio::awaitable<void> SetUp(BufferedConnection& connection, int index) const override;
    bool Loops() const override { return true; }
    asio::awaitable<std::uint64_t> Step(BufferedConnection& connection,
                                        std::uint64_t step) const override;

  private:
    std::string request_;
    std::string expect_;
    bool greeting_;
    bool register_;
    std::string version_;
    std::string prefix_;
};

}  // namespace vntload
