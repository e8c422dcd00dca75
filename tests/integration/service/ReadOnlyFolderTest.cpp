// SPDX-License-Identifier: GPL-3.0-or-later
// A phrase file folder on a read-only mount, as a systemd unit's sandbox leaves every folder
// outside its ReadWritePaths=: the server, started in a mount namespace of its own where the
// folder is mounted read-only, reports the file read-only and says how to allow the folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/RunProgram.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/ServerTraffic.h"  // WithArguments

namespace vnt::test {
namespace {

// Runs the server's command line in a private mount namespace with FOLDER bound onto itself,
// read-only when asked.
std::vector<std::string> MountedLauncher(const std::filesystem::path& folder, bool readOnly) {
    const std::string remount = readOnly ? " && mount -o remount,bind,ro \"$1\" \"$1\"" : "";
    return {"/usr/bin/unshare",
            "--mount",
            "--propagation",
            "private",
            "sh",
            "-c",
            "mount --bind \"$1\" \"$1\"" + remount + " && shift && exec \"$@\"",
            "sh",
            folder.string()};
}

bool MountNamespacesWork() {
    return geteuid() == 0 && RunProgram({"/usr/bin/unshare", "--mount", "/bin/true"}).exitCode == 0;
}

TEST(ReadOnlyFolderTest, FolderOnAReadOnlyMountMakesTheFileReadOnlyAndTheLogSaysWhy) {
    if (!MountNamespacesWork()) GTEST_SKIP() << "needs root and mount namespaces";
    struct Case {
        bool readOnly;
        const char* fileStatus;
    } cases[] = {{true, "File status:      read-only, not locked\n"},
                 {false, "File status:      writable, not locked\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readOnly ? "read-only" : "writable");
        TempFolder documents;
        const auto folder = documents / "Vantor";
        std::filesystem::create_directories(folder);  // the phrase file itself is not there yet
        ServerOptions options = WithArguments({"--documents-dir", documents.Path().string()});
        options.wrapper = MountedLauncher(folder, c.readOnly);
        ServerProcess server(options);

        const std::string hint = "The phrase file is read-only: " + folder.string() +
                                 " is on a read-only file system. For the service vantor-server "
                                 "allow it with \"systemctl edit vantor-server\" and the lines "
                                 "[Service] and ReadWritePaths=" +
                                 folder.string();
        const ProgramResult status =
            RunProgram({VNTADMIN_PATH, "--pipe", server.PipePath().string(), "status"});
        EXPECT_EQ(status.exitCode, 0) << status.err;
        EXPECT_NE(status.out.find(c.fileStatus), std::string::npos) << status.out;
        if (c.readOnly) {
            EXPECT_TRUE(server.WaitForLog(hint)) << server.ReadLog();
            EXPECT_NE(status.out.find("ReadWritePaths=" + folder.string() + "\n"),
                      std::string::npos)
                << status.out;
        } else {
            EXPECT_EQ(server.ReadLog().find("The phrase file is read-only"), std::string::npos);
            EXPECT_EQ(status.out.find("ReadWritePaths="), std::string::npos) << status.out;
        }
        EXPECT_EQ(server.Stop(), 0);
    }
}

}  // namespace
}  // namespace vnt::test
