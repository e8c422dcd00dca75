// SPDX-License-Identifier: GPL-3.0-or-later
// The longest names REGISTER accepts make an ID that vntadmin can still revoke, grant, block,
// unblock and remove on the real vntserver; one character more is refused at registration.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/RunProgram.h"
#include "tests/support/ServerTraffic.h"

namespace vnt::test {
namespace {

// One test registers a workstation with all three names at their limits, tries each name one
// character longer, then drives the resulting ID through the vntadmin program. The fixture keeps
// one server for the whole test, so the steps build on each other: the removal comes after the
// first connection has closed, and a second registration brings the ID back for the block, the
// unblock and the listing.
const std::string kComputer(63, 'c');
const std::string kWorkgroup(63, 'w');
const std::string kUser(127, 'u');

class LongClientIdTest : public ::testing::Test {
  protected:
    ProgramResult Admin(const std::vector<std::string>& command) {
        std::vector<std::string> arguments = {VNTADMIN_PATH, "--pipe", server.PipePath().string()};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return RunProgram(arguments);
    }
    // Compares the whole standard output, so an extra line or a shortened ID fails as well as a
    // wrong exit code.
    void ExpectDone(const std::vector<std::string>& command, const std::string& output) {
        SCOPED_TRACE(command.front());
        const ProgramResult result = Admin(command);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, output);
    }

    ServerProcess server;
};

TEST_F(LongClientIdTest, TheLongestAcceptedIdCanBeAdministeredAndALongerOneCannotRegister) {
    const std::string id = IDOf(kUser, kComputer, kWorkgroup);
    // The names take 63 + 63 + 127 = 253 characters and the two separators bring the ID to 255.
    ASSERT_EQ(id.size(), 255u);
    {
        auto workstation = Connect(server);
        ASSERT_EQ(workstation->Register({"8.1.0", kComputer, kWorkgroup, kUser}).code, 232);
    }
    // Each tuple lengthens one name and leaves the other two at the limit, so a refusal can only
    // come from that name.
    for (const auto& [computer, workgroup, user] :
         {std::tuple{kComputer + "c", kWorkgroup, kUser},
          std::tuple{kComputer, kWorkgroup + "w", kUser},
          std::tuple{kComputer, kWorkgroup, kUser + "u"}}) {
        auto longer = Connect(server);
        EXPECT_EQ(longer->Register({"8.1.0", computer, workgroup, user}).code, 500);
        EXPECT_TRUE(longer->Connection().ServerClosed());
    }
    EXPECT_TRUE(server.WaitForLog(
        "Registration refused: a computer, workgroup or user name that is too long"));

    ExpectDone({"revoke", "write", id}, id + ": write access revoked\n");
    ExpectDone({"grant", "config", id}, id + ": config access granted\n");
    // Closing the connection and the server noticing it are separate moments, so the removal is
    // retried until it exits with 0.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Admin({"remove", id}).exitCode == 0;
        },
        10s))
        << "removed once the server has seen the workstation leave";
    {
        auto again = Connect(server);
        ASSERT_EQ(again->Register({"8.1.0", kComputer, kWorkgroup, kUser}).code, 232);
    }
    ExpectDone({"block", id}, id + ": blocked\n");
    ExpectDone({"unblock", id}, id + ": unblocked\n");
    const ProgramResult clients = Admin({"clients"});
    EXPECT_NE(clients.out.find(id), std::string::npos) << clients.out;
}

}  // namespace
}  // namespace vnt::test
