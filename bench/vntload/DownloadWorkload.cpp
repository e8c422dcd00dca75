// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/DownloadWorkload.h"

#include "bench/vntload/WorkstationClient.h"

namespace vntload {

// Passes version, prefix and index to JoinNumbered during set-up; each step then returns what
// GetFile(true) yields. Both methods wrap the caller's connection in a temporary
// WorkstationClient, so only that connection carries anything from set-up to the steps.
DownloadWorkload::DownloadWorkload(const LoadOptions& options)
    : version_(options.clientVersion), prefix_(options.idPrefix) {}

asio::awaitable<void> DownloadWorkload::SetUp(BufferedConnection& connection, int index) const {
    co_await WorkstationClient(connection).JoinNumbered(version_, prefix_, index);
}

asio::awaitable<std::uint64_t> DownloadWorkload::Step(BufferedConnection& connection,
                                                      std::uint64_t) const {
    co_return co_await WorkstationClient(connection).GetFile(true);
}

}  // namespace vntload
