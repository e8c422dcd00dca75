// SPDX-License-Identifier: GPL-3.0-or-later
// Settings that cannot be read or written: a clear error, the service goes on, nothing lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/ServerProcess.h"

namespace vnt::test {
namespace {

// Makes the saving of settings fail and checks that the server still stops with exit code 0 and
// names the failure on standard error. One test puts the data folder beneath a plain file, where
// it cannot be created. The other starts the server on a small mounted file system and fills it
// before the stop triggers the save. Both pass the data folder as an argument and keep the harness
// from writing a config.
std::string PortsConfig(int tcp, int udp) {
    return "[Network]\r\nPort=" + std::to_string(tcp) + "\r\nUDPPort=" + std::to_string(udp) +
           "\r\n";
}

TEST(SettingsFailureTest, DataFolderThatCannotBeCreatedStillRunsAndReportsTheSave) {
    TempFolder parent;
    std::ofstream(parent / "plain") << "not a folder";
    ServerOptions options;
    options.writeConfig = false;
    options.extraArguments = {"--data-dir", (parent / "plain/data").string()};
    ServerProcess server(options);
    EXPECT_EQ(server.Stop(), 0);
    const std::string errors = server.Stderr();
    EXPECT_NE(errors.find(": Service stopped"), std::string::npos) << errors;
    // A save is attempted only if the TCP server started, and without a config the default port
    // may be taken.
    if (errors.find("TCP Server started") != std::string::npos) {
        EXPECT_NE(errors.find(": Failed to save settings: "), std::string::npos) << errors;
    }
}

// A small file system of its own, so the disk can be filled without touching the machine's.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const std::filesystem::path& at) : at_(at) {
        // Mounting needs privileges, so a failure is remembered for the test to skip on.
        mounted_ = mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallFileSystem() {
        // A lazy unmount succeeds even while files there are open.
        if (mounted_) umount2(at_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

    void Fill() const {
        int fd = open((at_ / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
        std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        // Single bytes use up what a whole block no longer fits into.
        std::string byte(1, 'f');
        while (write(fd, byte.data(), 1) > 0) {
        }
        close(fd);
    }

  private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

TEST(SettingsFailureTest, FullDiskDuringASaveKeepsThePreviousConfig) {
    TempFolder folder;
    SmallFileSystem disk(folder.Path());
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string config =
        PortsConfig(FreeTcpPort(), FreeUdpPort()) + "[Clients]\r\nSameUsers=1\r\n";
    // Written after the mount, which would otherwise hide the file.
    std::ofstream(folder / "config.ini", std::ios::binary) << config;
    ServerOptions options;
    options.writeConfig = false;
    options.extraArguments = {"--data-dir", folder.Path().string()};
    ServerProcess server(options);
    // Filled only now, so that the start can still write its files.
    disk.Fill();
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_EQ(ReadFile(folder / "config.ini"), config);
    const std::string errors = server.Stderr();
    const auto failure = errors.find(": Failed to save settings: ");
    ASSERT_NE(failure, std::string::npos) << errors;
    // Cut to the one line, so the reason must belong to this failure.
    const std::string line = errors.substr(failure, errors.find('\n', failure) - failure);
    EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << "temporary file left behind: " << entry.path();
    }
}

}  // namespace
}  // namespace vnt::test
