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
    // A program, with its arguments, that the server's command line is handed to (it must exec
    // the server in its own place, as "unshare" does, so that signals reach the server).
    std::vector<std::string> launcher;
    // Wait until the service reports READY=1.
    bool waitUntilReady = true;
    // Folders to run on instead of fresh ones, e.g. those of an earlier run that was killed.
    std::filesystem::path dataDir, documentsDir;
};

// A free port number on loopback (bound and released; good enough for a test).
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
    void Start(const ServerOptions& options);

    TempFolder temp_;
    std::filesystem::path dataDir_, documentsDir_, pipePath_, notifyPath_;
    int tcpPort_ = 0, udpPort_ = 0;
    int notifyFd_ = -1;
    std::string notified_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int exitStatus_ = -1;
};

}  // namespace vnt::test
