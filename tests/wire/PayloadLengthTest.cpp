// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>

#include "wire/PayloadLength.h"

namespace vnt {
namespace {

TEST(PayloadLengthTest, BigEndianSignedLength) {
    struct Case {
        int32_t length;
        std::string bytes;
    };
    // The most significant byte comes first, so 0x01020304 becomes 01 02 03 04, and -1 is four FF
    // bytes in two's complement. Rows with zero bytes give the size 4, as a plain literal would
    // end at the first zero.
    const Case cases[] = {
        {0, std::string("\0\0\0\0", 4)},  {2, std::string("\0\0\0\x02", 4)},
        {0x01020304, "\x01\x02\x03\x04"}, {2147483647, "\x7F\xFF\xFF\xFF"},
        {-1, "\xFF\xFF\xFF\xFF"},         {INT32_MIN, std::string("\x80\0\0\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const auto encoded = EncodePayloadLength(c.length);
        EXPECT_EQ(std::string(encoded.data(), encoded.size()), c.bytes);
        EXPECT_EQ(DecodePayloadLength(c.bytes), c.length);
    }
}

TEST(PayloadLengthTest, RandomLengthsRoundTrip) {
    std::mt19937 random(5);
    for (int i = 0; i < 1000; ++i) {
        // A draw has 32 unsigned bits, so the cast yields negative lengths too; the fixed seed
        // repeats the same sequence in each run.
        const auto length = static_cast<int32_t>(random());
        const auto encoded = EncodePayloadLength(length);
        ASSERT_EQ(DecodePayloadLength(std::string_view(encoded.data(), encoded.size())), length);
    }
}

}  // namespace
}  // namespace vnt
