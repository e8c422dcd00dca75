// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the real vntserver binary for an integration test: a temporary data folder and
// documents folder, free TCP and UDP ports on loopback, its own admin socket path and its own
// systemd notify socket, so the test knows exactly when the service is running.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TempFolder.h"

namespace vnt::test {

struct ConfigValue {
    std::string section, key, value;
};

struct ServerOptions {
    // Written to config.ini before the start; Port and UDPPort are added unless given.
    std::vector<ConfigValue> config;
    // When set, written to config.ini exactly as it stands (ports included or not).
    std::string rawConfig;
    bool writeConfig = true;
    std::vector<std::string> extraArguments;
    // A program the server runs under (its arguments before the server's own), e.g. strace
    // to stop the server at a chosen system call, or unshare to run it on its own mounts. The two
    // then run in a process group of their own, which every signal goes to.
    std::vector<std::string> wrapper;
    // Wait until the service reports READY=1.
    bool waitUntilReady = true;
    // Folders to run on instead of fresh ones, e.g. those of an earlier run that was killed.
    std::filesystem::path dataDir, documentsDir;
    // For a test run as root: the user the server serves as (--user), who is given the test's
    // folders first. Empty: the server keeps the test's own user (--user root under root).
    std::string user;
    // Variables added to the server's environment ("NAME=value").
    std::vector<std::string> environment;
    // Standard error is handed over as systemd hands over the journal's stream: with
    // JOURNAL_STREAM naming its device and inode.
    bool stderrAsJournal = false;
};

// A port number free on every address, below the ephemeral range (bound and released; good
// enough for a test).
int FreeTcpPort();
int FreeUdpPort();

class ServerProcess {
  public:
    explicit ServerProcess(ServerOptions options = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int TcpPort() const { return tcpPort_; }
    int UdpPort() const { return udpPort_; }
    const std::filesystem::path& DataDir() const { return dataDir_; }
    const std::filesystem::path& DocumentsDir() const { return documentsDir_; }
    const std::filesystem::path& PipePath() const { return pipePath_; }
    std::filesystem::path DefaultPhraseFile() const { return documentsDir_ / "Vantor/phrases.vtp"; }
    pid_t Pid() const { return pid_; }

    std::string ReadLog() const;
    std::string ReadConfig() const;
    std::string Stderr() const;
    // True once log.txt contains the text.
    bool WaitForLog(std::string_view text,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // True once the service has sent the systemd state (e.g. "READY=1", "STOPPING=1").
    bool WaitForNotify(std::string_view state,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));

    void Signal(int signal) const;
    // Exit status (as from waitpid's WEXITSTATUS), or -1 when it did not end in time.
    int WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // SIGTERM and wait; returns the exit status.
    int Stop();

    static std::filesystem::path Binary();

  private:
    void WriteConfig(const ServerOptions& options) const;
    void GiveFoldersTo(const std::string& user) const;
    void Start(const ServerOptions& options);

    TempFolder temp_;
    std::filesystem::path dataDir_, documentsDir_, pipePath_, notifyPath_;
    int tcpPort_ = 0, udpPort_ = 0;
    int notifyFd_ = -1;
    std::string notified_;
    pid_t pid_ = -1;
    bool wrapped_ = false;
    bool exited_ = false;
    int exitStatus_ = -1;
};

}  // namespace vnt::test
