// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the command server keeps per connection: the peer's address, whether the password was
// given, and the connection object that the registry's entry points to. Everything else about
// the client lives in its registry entry.
#include <chrono>
#include <filesystem>
#include <string>

#include "server/registry/ClientEntry.h"

namespace vnt {

struct ClientSession {
    std::string ip;
    ClientContext* context = nullptr;
    bool passwordGiven = false;
    // Only the connection's own thread uses the session, so the hint may change under the
    // shared registry lock.
    mutable RegistryHint registryHint;
};

// What the connection does after a command's reply.
enum class FollowUp {
    None,
    SendFile,     // write the phrase file's payload (GETFILE in mode 0)
    ReceiveFile,  // BeginUpload, send its reply, read one payload and store it, FinishUpload
};

// The outcome of one command line: bytes to write, then the follow-up, then the close.
struct CommandResult {
    std::string output;
    // The output waits this long first (a password guess from an address that is locked out);
    // the connection waits on its own timer, nothing else does.
    std::chrono::milliseconds replyDelay{0};
    FollowUp followUp = FollowUp::None;
    std::filesystem::path file;  // the phrase file for the follow-up
    std::string clientID;        // the uploader, for FinishUpload
    // The version a download's decision recorded as the client's (SendFile).
    PhraseFileVersion fileVersion;
    bool close = false;
    // REGISTER entered the connection in the registry.
    bool registered = false;
};

}  // namespace vnt
