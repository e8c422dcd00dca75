// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench/vntload/LatencyHistogram.h"

namespace vntload {
namespace {

// Checks the histogram's percentiles against exact ones taken from the sorted samples by the
// nearest-rank rule. The rank is percent times count over 100, rounded up; the small subtraction
// keeps floating-point noise just above a whole number from pushing it one rank too far. A rank of
// 0 is lifted to 1, so percent 0 yields the smallest sample, and the list must not be empty. The
// random test uses this as its reference, while the merge test compares two histograms with each
// other.
std::uint64_t ExactNearestRank(std::vector<std::uint64_t> values, double percent) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(percent * values.size() / 100.0 - 1e-9));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

TEST(LatencyHistogramTest, EmptyHistogramReportsZero) {
    LatencyHistogram histogram;
    EXPECT_EQ(histogram.Percentile(50), 0u);
    EXPECT_EQ(histogram.Count(), 0u);
}

TEST(LatencyHistogramTest, SmallValuesAreExactAndRanksAreNearestRank) {
    struct Case {
        double percent;
        std::uint64_t expected;
    };
    LatencyHistogram histogram;
    for (std::uint64_t value = 1; value <= 100; ++value) histogram.Record(value);
    // With 100 samples the percent is the rank: 1.5 rounds up to rank 2 and 99.9 to rank 100,
    // while 0 still reports the smallest sample.
    for (const Case& c : {Case{50, 50}, Case{99, 99}, Case{99.9, 100}, Case{100, 100}, Case{0, 1},
                          Case{1, 1}, Case{1.5, 2}}) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(histogram.Percentile(c.percent), c.expected);
    }
}

TEST(LatencyHistogramTest, LargeValuesStayWithinOnePercentOfExactPercentiles) {
    std::mt19937_64 random(42);
    std::lognormal_distribution<double> latency(std::log(200000.0), 1.2);  // around 200 us
    for (int round = 0; round < 20; ++round) {
        // The 1 + guarantees at least one sample, which ExactNearestRank needs; sizes run from 1
        // to 5000.
        std::vector<std::uint64_t> values(1 + random() % 5000);
        LatencyHistogram histogram;
        for (auto& value : values) {
            value = static_cast<std::uint64_t>(latency(random));
            histogram.Record(value);
        }
        for (const double percent : {50.0, 90.0, 99.0, 99.9, 100.0}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " p" << percent);
            const double exact = static_cast<double>(ExactNearestRank(values, percent));
            EXPECT_NEAR(static_cast<double>(histogram.Percentile(percent)), exact, exact * 0.01);
        }
        // Max has no tolerance: unlike the percentiles it must be the exact largest sample.
        EXPECT_EQ(histogram.Max(), *std::max_element(values.begin(), values.end()));
    }
}

TEST(LatencyHistogramTest, MergedHistogramsEqualOneFedWithAllSamples) {
    LatencyHistogram first, second, all;
    // The step of 997 leaves remainder 1 modulo 3, so every third value goes to first (2994 is the
    // earliest) and both histograms cover the whole range.
    for (std::uint64_t value = 1000; value < 900000; value += 997) {
        (value % 3 == 0 ? first : second).Record(value);
        all.Record(value);
    }
    first.Merge(second);
    EXPECT_EQ(first.Count(), all.Count());
    for (const double percent : {1.0, 50.0, 99.0, 99.9}) {
        EXPECT_EQ(first.Percentile(percent), all.Percentile(percent)) << percent;
    }
}

}  // namespace
}  // namespace vntload
