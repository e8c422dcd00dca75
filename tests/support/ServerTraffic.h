// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for integration tests: workstation connections to a running
// vntserver, a manager's view of the admin socket, files, and a program left running in the
// background.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/admin/AdminClient.h"
#include "client/admin/AdminSession.h"
#include "client/workstation/WorkstationClient.h"
#include "tests/support/ServerProcess.h"

namespace vnt::test {

using namespace std::chrono_literals;

constexpr auto kReplyTimeout = 10s;

// Server options with config.ini values, or with extra command-line arguments.
ServerOptions WithConfig(std::vector<ConfigValue> config);
ServerOptions WithArguments(std::vector<std::string> arguments);

// The ID under the default rule (workgroup\computer\user) of the names Registered uses.
std::string IDOf(const std::string& user, const std::string& computer = "PC",
                 const std::string& workgroup = "WG");

std::unique_ptr<client::WorkstationClient> Connect(const ServerProcess& server);
// Connected and registered (the reply must be 232).
std::unique_ptr<client::WorkstationClient> Registered(const ServerProcess& server,
                                                      const std::string& user,
                                                      const std::string& computer = "PC",
                                                      const std::string& workgroup = "WG");
// Registered once the server has handled the disconnect of an earlier connection with the
// same ID (until then REGISTER answers 243).
std::unique_ptr<client::WorkstationClient> RegisteredAgain(const ServerProcess& server,
                                                           const std::string& user,
                                                           const std::string& computer = "PC",
                                                           const std::string& workgroup = "WG");
// A raw connection whose greeting was read.
std::unique_ptr<client::ClientConnection> RawConnection(const ServerProcess& server);

// The manager's end of the admin socket: commands out, every message in. Each exchange ends
// with a marker command the server answers in order, so a command has been carried out when
// Send returns.
class AdminMonitor {
  public:
    explicit AdminMonitor(const ServerProcess& server);
    void Send(const std::string& command);
    // True once a message equal to `message` arrived (collected with everything before it).
    bool WaitFor(const std::string& message, std::chrono::milliseconds timeout = kReplyTimeout);
    // Every message received so far.
    const std::vector<std::string>& Received();
    size_t Count(const std::string& message);

  private:
    void Collect(const std::vector<std::string>& commands);
    AdminClient client_;
    AdminSession session_;
    std::vector<std::string> received_;
};

void WriteFile(const std::filesystem::path& file, std::string_view bytes);
// The phrase file's folder entries other than the file itself and the backup folder.
std::vector<std::string> LeftoverFiles(const std::filesystem::path& phraseFile);

// Polls until the condition holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// A program started in the background, killed at the end unless it exited.
class BackgroundProgram {
  public:
    explicit BackgroundProgram(const std::vector<std::string>& command);
    ~BackgroundProgram();
    void Signal(int signal) const;
    // Exit status, or -1 when it did not end in time.
    int Wait(std::chrono::milliseconds timeout = 10s);
    std::string Output() const;

  private:
    std::filesystem::path outputFile_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

}  // namespace vnt::test
