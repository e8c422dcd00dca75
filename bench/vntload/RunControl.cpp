#include "bench/vntload/RunControl.h"

namespace vntload {

RunControl::RunControl(const LoadOptions& options, const Workload& workload,
                       asio::ip::tcp::endpoint target)
    : options(options),
      workload(workload),
      target(std::move(target)),
      bounded_(options.requests > 0),
      budget_(static_cast<std::int64_t>(options.requests)) {}

bool RunControl::TakeRequest() {
    if (!bounded_) return true;
    if (budget_.fetch_sub(1, std::memory_order_relaxed) > 0) return true;
    budgetSpent.store(true);
    return false;
}

}  // namespace vntload
