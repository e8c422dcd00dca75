// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "bench/vntload/LoadOptions.h"
#include "bench/vntload/Workload.h"

namespace vntload {

// A registered workstation that saves the phrase file again and again (TRYFILEMOD, UPDATEFILE
// with a payload of the configured size, ENDFILEMOD), as a colleague editing phrases does. Each
// step is one whole save; its latency is the time the save took.
class UploadWorkload : public Workload {
  public:
    explicit UploadWorkload(const LoadOptions& options);

    asio::awaitable<void> SetUp(BufferedConnection& connection, int index) const override;
    bool Loops() const override { return true; }
    asio::awaitable<std::uint64_t> Step(BufferedConnection& connection,
                                        std::uint64_t step) const override;

    // Content of the given size that does not compress to nothing: lines of pseudo-random
    // letters, the same for the same size.
    static std::string Content(std::uint64_t size);

  private:
    std::string version_;
    std::string prefix_;
    std::string payload_;
    std::uint64_t contentBytes_;
};

}  // namespace vntload
