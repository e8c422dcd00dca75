// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/RegisterWorkload.h"

#include <stdexcept>

#include "bench/vntload/WorkstationClient.h"

namespace vntload {

RegisterWorkload::RegisterWorkload(const LoadOptions& options)
    : version_(options.clientVersion), prefix_(options.idPrefix) {}

asio::awaitable<void> RegisterWorkload::SetUp(BufferedConnection& connection, int index) const {
    // The temporary client lives until the end of the full expression, so it outlasts the awaited
    // call.
    co_await WorkstationClient(connection).JoinNumbered(version_, prefix_, index);
}

asio::awaitable<std::uint64_t> RegisterWorkload::Step(BufferedConnection&, std::uint64_t) const {
    // Loops() is false for this workload, so LoadWorker::Hold() waits at the stop gate and does
    // not get here. The co_return below is what makes the function a coroutine, so the exception
    // surfaces when the result is awaited.
    throw std::logic_error("the register workload sends no requests");
    co_return 0;
}

}  // namespace vntload
