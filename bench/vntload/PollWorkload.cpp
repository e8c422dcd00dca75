// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/PollWorkload.h"

#include "bench/vntload/WorkstationClient.h"

namespace vntload {

PollWorkload::PollWorkload(const LoadOptions& options)
    : version_(options.clientVersion), prefix_(options.idPrefix) {}

asio::awaitable<void> PollWorkload::SetUp(BufferedConnection& connection, int index) const {
    WorkstationClient client(connection);
    co_await client.JoinNumbered(version_, prefix_, index);
    // The size returned by this first download is dropped, so it counts towards the set-up latency
    // but not towards the measured bytes.
    co_await client.GetFile(false);
}

asio::awaitable<std::uint64_t> PollWorkload::Step(BufferedConnection& connection,
                                                  std::uint64_t step) const {
    WorkstationClient client(connection);
    // Even steps ask for the file's state and report no payload; odd steps fetch the file and
    // report its bytes. The step number also advances during warm-up, so the measured window may
    // open on either.
    if (step % 2 == 0) {
        co_await client.FileStat();
        co_return 0;
    }
    co_return co_await client.GetFile(false);
}

}  // namespace vntload
