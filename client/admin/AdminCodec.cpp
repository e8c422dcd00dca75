// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/admin/AdminCodec.h"

#include "adminsocket/AdminError.h"
#include "adminsocket/PipeHandshake.h"
#include "common/TextScrambler.h"

namespace vnt {

// Turns incoming bytes into messages behind a gate: Feed hands bytes to TakeHandshake until
// CheckPipeHandshake accepts the text, and from then on to DecodeFrames. The admitted_ flag is
// that gate and carry_ keeps an unfinished frame between calls, so a codec follows one connection
// at a time and needs Reset before the next. Wire serves the outgoing direction and uses none of
// this state.
void CheckPipeHandshake(std::string_view handshake) {
    switch (ParsePipeHandshake(handshake)) {
        case PipeHandshake::Ok:
            return;
        case PipeHandshake::Busy:
            throw AdminError(AdminFailure::Busy, "another manager is connected to the server");
        case PipeHandshake::Unknown:
            throw AdminError(AdminFailure::ConnectionLost,
                             "the peer is not a Vantor server (unexpected handshake)");
    }
}

AdminCodec::Decoded AdminCodec::Feed(std::string_view bytes) {
    Decoded decoded;
    if (!admitted_) {
        bytes = TakeHandshake(bytes);
        if (!admitted_) return decoded;
        decoded.admitted = true;
    }
    // In Line form the bytes behind the handshake's LF may already be frames, so the same call
    // goes on to decode them.
    decoded.messages = DecodeFrames(bytes);
    return decoded;
}

void AdminCodec::Reset() {
    admitted_ = false;
    handshake_.clear();
    carry_.Reset();
}

std::string AdminCodec::Wire(std::string_view message) {
    std::string wire = ToPipeUtf16(EncodePipeFrame(message));
    // The limit applies to the framed and converted bytes, so a message shorter than
    // kMaxMessageBytes can still be refused.
    if (wire.size() > kMaxMessageBytes)
        throw AdminError(AdminFailure::Usage, "message too long for the admin channel (" +
                                                  std::to_string(wire.size()) + " bytes, " +
                                                  std::to_string(kMaxMessageBytes) + " allowed)");
    return wire;
}

std::string_view AdminCodec::TakeHandshake(std::string_view bytes) {
    std::string_view rest;
    if (form_ == HandshakeForm::Message) {
        handshake_ = bytes;
    } else {
        size_t end = bytes.find('\n');
        // Appends because a line may arrive in pieces: "AB" and then "C\nxy" give the handshake
        // "ABC" and leave "xy" as the rest.
        handshake_ += bytes.substr(0, end);
        if (end == std::string_view::npos) {
            // A line this long is no handshake: let the check below refuse it.
            if (handshake_.size() <= kPipeHandshakeLimit) return {};
        } else {
            rest = bytes.substr(end + 1);
        }
    }
    // Throws before admitted_ is set, so a refused peer never gets its bytes decoded as frames.
    CheckPipeHandshake(handshake_);
    admitted_ = true;
    return rest;
}

std::vector<std::string> AdminCodec::DecodeFrames(std::string_view bytes) {
    std::vector<std::string> messages;
    try {
        for (const std::string& piece : carry_.Feed(bytes))
            messages.push_back(DecodePipeFrame(piece));
    } catch (const ScrambleError& error) {
        throw AdminError(AdminFailure::ConnectionLost,
                         std::string("damaged frame from the server: ") + error.what());
    }
    return messages;
}

}  // namespace vnt
