// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stand-in for the admin socket at the channel level: it decodes the manager's messages the
// way the server does, lets the test answer each one, and hands the answers back as frames,
// cut into small chunks so that reassembly is exercised. It answers the session's end marker
// ("clcount" in any spelling) itself, as the server does: with the text as received.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adminsocket/AdminChannel.h"
#include "adminsocket/AdminError.h"
#include "adminsocket/PipeHandshake.h"
#include "common/AsciiText.h"
#include "common/PipeFrame.h"

namespace vnt::test {

class FakeServerChannel final : public AdminChannel {
  public:
    using Responder = std::function<std::vector<std::string>(const std::string& message)>;

    struct Script {
        std::string handshake = std::string(kPipeHandshakeOk);
        Responder respond = [](const std::string&) { return std::vector<std::string>{}; };
        size_t chunk = 7;                      // bytes per read
        int closeAfterExchanges = -1;          // end the connection at this marker (-1: never)
        bool silent = false;                   // nothing ever arrives
        std::vector<std::string> afterMarker;  // queued once, right after the next marker reply
        std::vector<std::string> received;     // every message, markers included
    };

    explicit FakeServerChannel(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    std::string Connect(std::chrono::milliseconds) override { return script_->handshake; }

    void Write(std::string_view wire) override {
        std::string message = DecodePipeFrame(TrimControls(FromPipeUtf16(wire)));
        script_->received.push_back(message);
        if (EqualsIgnoreAsciiCase(message, "clcount")) {
            if (script_->closeAfterExchanges == 0) closed_ = true;
            --script_->closeAfterExchanges;
            Queue(message + ":0");
            for (const std::string& notice : std::exchange(script_->afterMarker, {})) Queue(notice);
            return;
        }
        for (const std::string& reply : script_->respond(message)) Queue(reply);
    }

    std::optional<std::string> Read(std::chrono::milliseconds) override {
        if (script_->silent) return std::nullopt;
        if (pending_.empty()) {
            if (closed_) throw AdminError(AdminFailure::ConnectionLost, "closed");
            return std::nullopt;
        }
        size_t length = std::min(script_->chunk, pending_.size());
        std::string chunk = pending_.substr(0, length);
        pending_.erase(0, length);
        return chunk;
    }

  private:
    void Queue(const std::string& message) {
        if (!closed_) pending_ += EncodePipeFrame(message);
    }

    std::shared_ptr<Script> script_;
    std::string pending_;
    bool closed_ = false;
};

// The failure an action raised as AdminError; a test failure when it raised none.
inline AdminFailure FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AdminError& error) {
        return error.Failure();
    }
    ADD_FAILURE() << "no AdminError";
    return AdminFailure::CommandFailed;
}

}  // namespace vnt::test
