// SPDX-License-Identifier: GPL-3.0-or-later
// ISO 8601 times in UTC: written to the second, read back only in exactly that form.
#include <gtest/gtest.h>

#include "common/IsoTime.h"

namespace vnt {
namespace {

using namespace std::chrono_literals;

TEST(IsoTimeTest, WritesUtcToTheSecondAndReadsItBack) {
    const auto time = std::chrono::system_clock::from_time_t(1'797'849'000) + 999ms;
    EXPECT_EQ(IsoUtcTime(time), "2026-12-21T10:30:00Z");
    EXPECT_EQ(ParseIsoUtcTime("2026-12-21T10:30:00Z"),
              std::chrono::system_clock::from_time_t(1'797'849'000));
    EXPECT_EQ(IsoUtcTime(*ParseIsoUtcTime("2028-02-29T23:59:59Z")), "2028-02-29T23:59:59Z");
}

TEST(IsoTimeTest, RefusesAnyOtherForm) {
    for (const char* text :
         {"", "2026-12-22T10:30:00", "2026-12-22 10:30:00Z", "2026-12-22T10:30:00+01",
          "2026-02-30T10:30:00Z", "2026-12-22T24:00:00Z", "2026-1-22T10:30:00ZZ",
          "x026-12-22T10:30:00Z", "2026-12-22T10:30:0-Z"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseIsoUtcTime(text));
    }
}

}  // namespace
}  // namespace vnt
