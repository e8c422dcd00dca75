// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vntload {

// Collects latency samples (nanoseconds) in logarithmic buckets with 64 steps per doubling, so
// memory stays small however long a run lasts and every reported value lies within 0.8% of a
// recorded one. Owned by one worker thread; workers' histograms are merged at the end.
class LatencyHistogram {
  public:
    void Record(std::uint64_t nanoseconds);
    void Merge(const LatencyHistogram& other);

    std::uint64_t Count() const { return count_; }
    std::uint64_t Max() const { return max_; }
    // Nearest-rank percentile: the smallest sample such that at least `percent` of all samples
    // are not larger. 0 when nothing was recorded.
    std::uint64_t Percentile(double percent) const;

  private:
    static std::size_t BucketOf(std::uint64_t value);
    static std::uint64_t BucketMiddle(std::size_t bucket);

    std::vector<std::uint64_t> counts_;
    std::uint64_t count_ = 0;
    std::uint64_t min_ = UINT64_MAX;
    std::uint64_t max_ = 0;
};

}  // namespace vntload
