// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "server/protocol/ConstantTime.h"

using namespace std::string_literals;

namespace vnt {
namespace {

// Compares texts in both argument orders, so the answer may not depend on which one is shorter;
// the time taken is not measured.
TEST(ConstantTimeTest, EqualOnlyForIdenticalTexts) {
    struct Case {
        std::string a, b;
        bool expected;
    };
    // The `s` suffix keeps the zero byte, making seven bytes against six.
    const Case cases[] = {
        {"secret", "secret", true},     {"", "", true},
        {"secret", "Secret", false},    {"secret", "secre", false},
        {"secret", "secret\0"s, false}, {"", "a", false},
        {"abc", "abd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(ConstantTimeEquals(c.a, c.b), c.expected);
        EXPECT_EQ(ConstantTimeEquals(c.b, c.a), c.expected);
    }
}

}  // namespace
}  // namespace vnt
