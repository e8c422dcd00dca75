// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The admin socket reached through a helper process that speaks the bridge's byte stream on
// its standard input and output: ssh running "vntserver pipe-bridge" on another computer, or the
// bridge itself. The process's standard error is kept in memory (never a pipe that could fill
// up and stall it): when the stream ends before the handshake, the exit code and those messages
// tell why (ClassifyBridgeEnd).
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adminsocket/AdminChannel.h"
#include "adminsocket/AdminError.h"
#include "client/admin/StreamChannel.h"

namespace vnt {

class ProcessChannel final : public AdminChannel {
  public:
    // destination: the "[user@]host" the command reaches, named in the failure messages.
    explicit ProcessChannel(std::vector<std::string> command, std::string destination = "the host")
        : command_(std::move(command)), destination_(std::move(destination)) {}
    // Ends the stream and reaps the process, terminating it when it does not end by itself.
    ~ProcessChannel() override;
    ProcessChannel(const ProcessChannel&) = delete;
    ProcessChannel& operator=(const ProcessChannel&) = delete;

    std::string Connect(std::chrono::milliseconds timeout) override;
    void Write(std::string_view message) override { stream_->Write(message); }
    std::optional<std::string> Read(std::chrono::milliseconds timeout) override {
        return stream_->Read(timeout);
    }

  private:
    void Spawn();
    // Waits up to the grace time for the process; its wait status, nothing if it still runs.
    std::optional<int> Reap(std::chrono::milliseconds grace);
    AdminError ExplainEarlyEnd();

    std::vector<std::string> command_;
    std::string destination_;
    UniqueFd errors_;  // the process's standard error, a file in memory
    pid_t pid_ = -1;
    std::unique_ptr<StreamChannel> stream_;
};

// $VANTOR_SSH (default "ssh") -T -o BatchMode=yes [$VANTOR_SSH_OPTIONS] HOST vntserver pipe-bridge
// $VANTOR_SSH_OPTIONS is split at white space into arguments (no shell is involved), e.g.
// "-F /etc/vantor/ssh_config" or "-p 2222 -i /home/anna/.ssh/vantor".
std::vector<std::string> SshBridgeCommand(const std::string& host);

}  // namespace vnt
