// SPDX-License-Identifier: GPL-3.0-or-later
// The names REGISTER accepts: what workstation programs send, and short enough that the client
// they make can be addressed by every admin command.
#include <gtest/gtest.h>

#include <string>

#include "server/protocol/WorkstationNames.h"

namespace vnt {
namespace {

TEST(WorkstationNamesTest, NamesAreBoundedAndFreeOfSeparatorsAndControlCharacters) {
    struct Case {
        std::string name;
        size_t limit;
        bool accepted;
    };
    const Case cases[] = {
        {"PC-ANNA", kComputerNameLimit, true},
        {"anna.berg", kUserNameLimit, true},
        {"Sales Team", kWorkgroupLimit, true},
        {"", kUserNameLimit, true},
        {std::string(kComputerNameLimit, 'c'), kComputerNameLimit, true},
        {std::string(kComputerNameLimit + 1, 'c'), kComputerNameLimit, false},
        {std::string(kUserNameLimit, 'u'), kUserNameLimit, true},
        {std::string(kUserNameLimit + 1, 'u'), kUserNameLimit, false},
        {"an;na", kUserNameLimit, false},
        {"DOMAIN\\anna", kUserNameLimit, false},
        {std::string("an\0na", 5), kUserNameLimit, false},
        {"an\tna", kUserNameLimit, false},
        {"an\rna", kUserNameLimit, false},
        {"an\x1Fna", kUserNameLimit, false},
        {"an\x7Fna", kUserNameLimit, false},
        {"an?na", kUserNameLimit, true},  // what a non-ASCII character arrives as
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        EXPECT_EQ(IsWorkstationName(c.name, c.limit), c.accepted);
    }
}

}  // namespace
}  // namespace vnt
