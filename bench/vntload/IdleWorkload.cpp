// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/IdleWorkload.h"

#include <stdexcept>

namespace vntload {

// Sends nothing: set-up completes at once, and stepping is an error because Loops() is false.
asio::awaitable<void> IdleWorkload::SetUp(BufferedConnection&, int) const {
    co_return;
}

asio::awaitable<std::uint64_t> IdleWorkload::Step(BufferedConnection&, std::uint64_t) const {
    throw std::logic_error("the idle workload sends no requests");
    // Never reached, but it makes Step a coroutine, so the exception surfaces on co_await.
    co_return 0;
}

}  // namespace vntload
