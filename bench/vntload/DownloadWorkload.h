// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "bench/vntload/LoadOptions.h"
#include "bench/vntload/Workload.h"

namespace vntload {

// Registered connections that fetch the phrase file again and again with GETFILE RELOAD.
class DownloadWorkload : public Workload {
  public:
    explicit DownloadWorkload(const LoadOptions& options);

    asio::awaitable<void> SetUp(BufferedConnection& connection, int index) const override;
    bool Loops() const override { return true; }
    asio::awaitable<std::uint64_t> Step(BufferedConnection& connection,
                                        std::uint64_t step) const override;

  private:
    std::string version_;
    std::string prefix_;
};

}  // namespace vntload
