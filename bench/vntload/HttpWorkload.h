// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bench/vntload/HttpClient.h"
#include "bench/vntload/LoadOptions.h"
#include "bench/vntload/Workload.h"

namespace vntload {

// Keep-alive connections that GET one path again and again.
class HttpWorkload : public Workload {
  public:
    explicit HttpWorkload(const LoadOptions& options) : client_(options.host, options.path) {}

    // There is nothing to prepare: the first GET goes out with the first step.
    asio::awaitable<void> SetUp(BufferedConnection&, int) const override { co_return; }
    bool Loops() const override { return true; }
    asio::awaitable<std::uint64_t> Step(BufferedConnection& connection,
                                        std::uint64_t) const override {
        // The step's result is the number of body bytes.
        co_return co_await client_.Get(connection);
    }

  private:
    // Shared by all connections, which works because Get is const and keeps its progress in its
    // own coroutine frame.
    HttpClient client_;
};

}  // namespace vntload
