// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The admin channel as a push codec, for callers that own their I/O (an event loop): bytes go
// in as they arrive, decoded messages come out; messages go out as their wire bytes. The first
// thing the server sends is the transport handshake: one whole socket message when the socket
// is reached directly, one line ended by LF through the pipe bridge. After an OK handshake the
// bytes are frames, split or joined arbitrarily, reassembled and decoded in order.
// Not thread-safe. Failures throw AdminError; after one the codec must be Reset before reuse.
#include <string>
#include <string_view>
#include <vector>

#include "common/PipeFrame.h"

namespace vnt {

class AdminCodec {
  public:
    enum class HandshakeForm {
        Message,  // the first Feed holds exactly the handshake (a SOCK_SEQPACKET message)
        Line,     // the handshake runs up to the first LF (the pipe bridge's stream)
    };

    // The largest manager-to-server message the server accepts, terminator included.
    static constexpr size_t kMaxMessageBytes = 1000;

    struct Decoded {
        bool admitted = false;              // this Feed completed an OK handshake
        std::vector<std::string> messages;  // in arrival order
    };

    explicit AdminCodec(HandshakeForm form) : form_(form) {}

    // Busy for a BUSY handshake, ConnectionLost for a handshake that is not ours or a frame
    // that does not decode (messages of the same bytes before it are lost with it).
    Decoded Feed(std::string_view bytes);
    // Starts over for a new connection: the handshake is expected again, nothing is carried.
    void Reset();
    bool Admitted() const { return admitted_; }
    // The bytes of a frame still waiting for their LF.
    const std::string& Pending() const { return carry_.Pending(); }

    // The wire form of one manager-to-server message; Usage when it exceeds kMaxMessageBytes.
    static std::string Wire(std::string_view message);

  private:
    // Consumes the handshake from bytes; returns what follows it, or nothing while incomplete.
    std::string_view TakeHandshake(std::string_view bytes);
    std::vector<std::string> DecodeFrames(std::string_view bytes);

    HandshakeForm form_;
    bool admitted_ = false;
    std::string handshake_;
    PipeCarry carry_;
};

// Throws AdminError unless the handshake text admits this manager: Busy for BUSY,
// ConnectionLost for anything that is not the server's handshake.
void CheckPipeHandshake(std::string_view handshake);

}  // namespace vnt
