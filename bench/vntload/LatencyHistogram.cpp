// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/LatencyHistogram.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vntload {
namespace {

// Values below 2^7 get a bucket each; above, each doubling is split into 64 buckets.
constexpr int kExactBits = 7;
// Maps a value to a bucket by its magnitude and its top seven bits, and maps the bucket back to a
// middle value when a percentile is asked for. Record and Merge grow counts_ on demand and keep
// the exact count, minimum and maximum beside it. Percentile adds up the buckets in rising order,
// which works because BucketOf never decreases as values grow.
constexpr std::uint64_t kStepsPerDoubling = 64;

}  // namespace

std::size_t LatencyHistogram::BucketOf(std::uint64_t value) {
    const int width = std::bit_width(value);
    if (width <= kExactBits) return static_cast<std::size_t>(value);
    const int shift = width - kExactBits;
    const std::uint64_t mantissa = value >> shift;  // in [64, 127]
    // For 1000 the width is 10, the shift 3 and the mantissa 125, so the bucket is 64 * 3 + 125 =
    // 317. Shift 1 starts at bucket 128, right after the exact ones.
    return static_cast<std::size_t>(kStepsPerDoubling * shift + mantissa);
}

std::uint64_t LatencyHistogram::BucketMiddle(std::size_t bucket) {
    if (bucket < 2 * kStepsPerDoubling) return bucket;
    // The mantissa is at least 64, so the division yields shift + 1: bucket 317 gives shift 3,
    // mantissa 125, low 1000 and middle 1003.
    const std::uint64_t shift = bucket / kStepsPerDoubling - 1;
    const std::uint64_t mantissa = bucket - kStepsPerDoubling * shift;
    const std::uint64_t low = mantissa << shift;
    return low + ((std::uint64_t{1} << shift) - 1) / 2;
}

void LatencyHistogram::Record(std::uint64_t nanoseconds) {
    const std::size_t bucket = BucketOf(nanoseconds);
    if (bucket >= counts_.size()) counts_.resize(bucket + 1, 0);
    ++counts_[bucket];
    ++count_;
    min_ = std::min(min_, nanoseconds);
    max_ = std::max(max_, nanoseconds);
}

void LatencyHistogram::Merge(const LatencyHistogram& other) {
    if (other.counts_.size() > counts_.size()) counts_.resize(other.counts_.size(), 0);
    for (std::size_t i = 0; i < other.counts_.size(); ++i) counts_[i] += other.counts_[i];
    count_ += other.count_;
    // An empty histogram holds UINT64_MAX and 0 here, so merging it changes nothing.
    min_ = std::min(min_, other.min_);
    max_ = std::max(max_, other.max_);
}

std::uint64_t LatencyHistogram::Percentile(double percent) const {
    if (count_ == 0) return 0;
    // The small epsilon keeps ranks such as 99% of 1000 at 990 despite binary rounding.
    const double wanted = std::ceil(std::clamp(percent, 0.0, 100.0) * count_ / 100.0 - 1e-9);
    const std::uint64_t rank = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(wanted));
    std::uint64_t seen = 0;
    for (std::size_t bucket = 0; bucket < counts_.size(); ++bucket) {
        seen += counts_[bucket];
        // The clamp makes a lone sample of 1000 report 1000, not 1003.
        if (seen >= rank) return std::clamp(BucketMiddle(bucket), min_, max_);
    }
    return max_;
}

}  // namespace vntload
