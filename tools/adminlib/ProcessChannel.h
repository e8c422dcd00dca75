#pragma once
// The admin socket reached through a helper process that speaks the bridge's byte stream on
// its standard input and output: ssh running "vntserver pipe-bridge" on another computer, or the
// bridge itself. The process's standard error stays the caller's. When the stream ends before
// the handshake, the process's exit code (the admin tools' exit codes) tells why.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adminsocket/AdminChannel.h"
#include "adminsocket/AdminError.h"
#include "tools/adminlib/StreamChannel.h"

namespace vnt {

class ProcessChannel final : public AdminChannel {
  public:
    explicit ProcessChannel(std::vector<std::string> command) : command_(std::move(command)) {}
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
    pid_t pid_ = -1;
    std::unique_ptr<StreamChannel> stream_;
};

// Why a bridge process ended before its handshake, from its exit code (the admin tools' exit
// codes; 255 is ssh's own failure to reach the host); no exit code: it did not exit normally.
AdminError BridgeEndError(const std::string& program, std::optional<int> exitCode);

// $VANTOR_SSH (default "ssh") -T -o BatchMode=yes HOST vntserver pipe-bridge
std::vector<std::string> SshBridgeCommand(const std::string& host);

}  // namespace vnt
