// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bench/vntload/Workload.h"

namespace vntload {

// Only connects and keeps each connection open, saying nothing: what an idle client costs a
// server that needs no greeting or registration (Redis), for the memory comparison.
class IdleWorkload : public Workload {
  public:
    asio::awaitable<void> SetUp(BufferedConnection& connection, int index) const override;
    bool Loops() const override { return false; }
    asio::awaitable<std::uint64_t> Step(BufferedConnection& connection,
                                        std::uint64_t step) const override;
};

}  // namespace vntload
