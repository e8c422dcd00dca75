// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/RunControl.h"

#include "bench/vntload/SourceAddresses.h"

namespace vntload {
namespace {

// Only an IPv4 target has further loopback addresses to connect from.
int SourceCount(const LoadOptions& options, const asio::ip::tcp::endpoint& target) {
    if (!target.address().is_v4()) return 0;
    if (options.sources > 0) return options.sources;
    // With the usual 28232 ephemeral ports and no explicit source count, 20000 connections give 2
    // addresses.
    return SourceAddressesNeeded(options.connections, EphemeralPortCount());
}

}  // namespace

// The sources are counted from the member `this->target`, because the parameter of the same name
// has been moved from. This relies on `target` being declared before `sources_`.
RunControl::RunControl(const LoadOptions& options, const Workload& workload,
                       asio::ip::tcp::endpoint target)
    : options(options),
      workload(workload),
      target(std::move(target)),
      sources_(SourceCount(options, this->target)),
      bounded_(options.requests > 0),
      budget_(static_cast<std::int64_t>(options.requests)) {}

bool RunControl::TakeRequest() {
    if (!bounded_) return true;
    // fetch_sub returns the value before the subtraction: a budget of 2 yields 2, 1, 0, so the
    // third caller is refused.
    if (budget_.fetch_sub(1, std::memory_order_relaxed) > 0) return true;
    budgetSpent.store(true);
    return false;
}

std::optional<asio::ip::address> RunControl::SourceOf(int index) const {
    return SourceAddressOf(index, sources_);
}

}  // namespace vntload
