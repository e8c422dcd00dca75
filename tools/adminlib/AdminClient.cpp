/*
 * Turns a channel that carries raw bytes into one that carries messages. Connect has to succeed
 * before Send or Receive, as it takes the handshake off the channel first. Bytes of an unfinished
 * frame wait in carry_ between calls of Receive.
 */
#include "AdminClient.h"

#include "AdminError.h"
#include "EncDecU.h"
#include "PipeHandshake.h"

namespace vnt {

void AdminClient::Connect(std::chrono::milliseconds timeout) {
    // A half frame from an earlier connection would otherwise be joined to the first bytes of this
    // one.
    carry_.Reset();
    std::string handshake = channel_->Connect(timeout);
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

std::string AdminClient::WireMessage(std::string_view message) {
    return ToPipeUtf16(EncodePipeFrame(message));
}

void AdminClient::Send(std::string_view message) {
    std::string wire = WireMessage(message);
    // The limit counts framed UTF-16 bytes, two per code unit, so 1000 bytes hold at most 500
    // units with the terminator. Nothing is written when it is exceeded.
    if (wire.size() > kMaxMessageBytes)
        throw AdminError(AdminFailure::Usage, "message too long for the admin channel");
    channel_->Write(wire);
}

std::optional<std::vector<std::string>> AdminClient::Receive(std::chrono::milliseconds timeout) {
    std::optional<std::string> bytes = channel_->Read(timeout);
    if (!bytes) return std::nullopt;
    std::vector<std::string> messages;
    for (const std::string& piece : carry_.Feed(*bytes)) {
        try {
            messages.push_back(DecodePipeFrame(piece));
        } catch (const ScrambleError& error) {
            // Messages decoded earlier in this call are lost with the exception.
            throw AdminError(AdminFailure::ConnectionLost,
                             std::string("damaged frame from the server: ") + error.what());
        }
    }
    return messages;
}

}  // namespace vnt
