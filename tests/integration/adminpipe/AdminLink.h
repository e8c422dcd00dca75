// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the integration tests of the admin socket share: a running vntserver with a manager
// that speaks whole socket messages, and decoding helpers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "adminsocket/PipeHandshake.h"
#include "common/PipeFrame.h"
#include "tests/support/PipeTestFrames.h"
#include "tests/support/RawManager.h"
#include "tests/support/ServerProcess.h"

namespace vnt::test {

inline const std::string kOk(kPipeHandshakeOk);
inline const std::string kBusy(kPipeHandshakeBusy);

// The message of one server-to-manager socket message (one frame ending in LF).
inline std::string Decoded(const std::string& socketMessage) {
    if (socketMessage.empty() || socketMessage.back() != '\n')
        return "<not a frame: " + socketMessage + ">";
    return DecodePipeFrame(socketMessage.substr(0, socketMessage.size() - 1));
}

// A manager past its handshake; retries while the server has not yet seen the previous
// manager go.
inline std::unique_ptr<RawManager> ConnectManager(const std::filesystem::path& socket) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        auto manager = std::make_unique<RawManager>(socket);
        if (manager->Next() == kOk) return manager;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no handshake OK from " << socket;
    return nullptr;
}

// Sends each message as its own frame and socket message, in order.
inline void SendAll(RawManager& manager, const std::vector<std::string>& messages) {
    for (const std::string& message : messages)
        manager.Send(ManagerMessage(HandBuiltFrame(message)));
}

// The decoded messages of the next `count` socket messages.
inline std::vector<std::string> NextMessages(RawManager& manager, size_t count) {
    std::vector<std::string> messages;
    while (messages.size() < count) {
        std::string next = manager.Next();
        if (next == "<timeout>" || next == "<closed>") {
            messages.push_back(next);
            break;
        }
        messages.push_back(Decoded(next));
    }
    return messages;
}

}  // namespace vnt::test
