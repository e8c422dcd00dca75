// SPDX-License-Identifier: GPL-3.0-or-later
// vntserver started as root serves with the rights of its service user: what an administrator
// sets reaches no file that only root may read, and a start that cannot switch is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "client/workstation/WorkstationClient.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/ThrowawayUser.h"

namespace vnt::test {
namespace {

using namespace std::chrono_literals;

constexpr int kStartRefused = 77;  // EX_NOPERM

class RootServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root: the server is started as root";
    }
};

TEST_F(RootServiceTest, AnAdminGroupMemberCannotHaveRootsFilesDownloaded) {
    ThrowawayUser service("svc"), member("adm");
    ServerOptions options;
    options.user = service.Name();
    options.extraArguments = {"--admin-group", member.Name()};
    ServerProcess server(options);
    EXPECT_EQ(UidOfProcess(server.Pid()), static_cast<long>(service.Uid()));
    struct stat socketFolder {};
    ASSERT_EQ(::stat(server.PipePath().parent_path().c_str(), &socketFolder), 0);
    EXPECT_EQ(socketFolder.st_uid, service.Uid());
    EXPECT_EQ(socketFolder.st_gid, member.Gid());

    const ProgramResult set = RunProgram(member.RunAs(
        {VNTADMIN_PATH, "--pipe", server.PipePath().string(), "set", "file", "/etc/shadow"}));
    ASSERT_EQ(set.exitCode, 0) << set.err;  // the member may administer the server

    client::WorkstationClient workstation("127.0.0.1", server.TcpPort(), 10s);
    workstation.Authenticate("");
    ASSERT_EQ(workstation.Register({"8.1.0", "PC1", "WG", "anna"}).code, 232);
    // The service user may not read the file: the workstation gets the empty payload of a
    // file that cannot be sent.
    std::string received;
    const auto download =
        workstation.GetFile(true, [&](std::string_view bytes) { received.append(bytes); });
    EXPECT_EQ(download.code, 200);
    EXPECT_EQ(received, "");
    EXPECT_TRUE(server.WaitForLog("Error sending file: Permission denied")) << server.ReadLog();
    ASSERT_FALSE(ReadFile("/etc/shadow").empty());  // what a server serving as root would send
    EXPECT_EQ(server.Stop(), 0) << server.Stderr();
}

TEST_F(RootServiceTest, AStartAsRootThatCannotSwitchIsRefusedBeforeItWritesAnything) {
    ThrowawayUser service("svc");
    TempFolder folder;
    const auto rootsData = folder / "data";  // root's: the service user may not write there
    std::filesystem::create_directories(rootsData);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {"no such user", {"--user", "vntnosuchuser"}, "there is no user vntnosuchuser"},
        {"a data folder the user may not write to",
         {"--user", service.Name()},
         "may not write to the data folder " + rootsData.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> command = {ServerProcess::Binary().string(),
                                            "--data-dir",
                                            rootsData.string(),
                                            "--documents-dir",
                                            (folder / "documents").string(),
                                            "--pipe",
                                            (folder / "pipe/VantorPipe").string(),
                                            "--no-firewall"};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const ProgramResult result = RunProgram(command);
        EXPECT_EQ(result.exitCode, kStartRefused);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_TRUE(std::filesystem::is_empty(rootsData));
        EXPECT_FALSE(std::filesystem::exists(folder / "pipe/VantorPipe"));
    }
}

}  // namespace
}  // namespace vnt::test
