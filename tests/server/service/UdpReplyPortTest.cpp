// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "server/service/UdpResponder.h"

namespace vnt {
namespace {

// Without a colon or a number after it the port is 1036, while a number outside 0 to 65535 gives
// no port at all.
TEST(UdpReplyPortTest, PortComesFromTheTextAfterTheFirstColon) {
    struct Case {
        const char* request;
        std::optional<int> port;
    };
    // Blanks around the number are ignored. In "x:where_are_you:5000" the text after the first
    // colon is "where_are_you:5000", not a number, hence 1036.
    const Case cases[] = {
        {"where_are_you", 1036},
        {"where_are_you:5000", 5000},
        {"where_are_you: 5000 ", 5000},
        {"where_are_you:\t5000\r\n", 5000},
        {"where_are_you:abc", 1036},
        {"where_are_you:", 1036},
        {"x:where_are_you:5000", 1036},
        {"where_are_you:70000", std::nullopt},
        {"where_are_you:-1", std::nullopt},
        {"where_are_you:0", 0},
        {"where_are_you:65535", 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(UdpResponder::ReplyPort(c.request), c.port);
    }
}

}  // namespace
}  // namespace vnt
