// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/admin/StreamChannel.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "adminsocket/PipeHandshake.h"

namespace vnt {

// Takes a handshake line from the input descriptor and afterwards passes bytes through unchanged
// in both directions. Connect comes before Read: it gathers bytes up to the first LF and leaves
// the rest in pending_, which the next Read returns before it touches the descriptor. An empty
// chunk from ReadAvailable stands for the end of the stream; Connect then throws the error
// closedEarly_ supplies, Read throws ConnectionLost.
StreamChannel::StreamChannel(UniqueFd input, UniqueFd output,
                             std::function<AdminError()> closedEarly)
    : input_(std::move(input)), output_(std::move(output)), closedEarly_(std::move(closedEarly)) {
    if (!closedEarly_) {
        closedEarly_ = [] {
            return AdminError(AdminFailure::NotAllowed,
                              "the server closed the connection without a handshake: this user "
                              "is not allowed to administer it");
        };
    }
}

std::string StreamChannel::Connect(std::chrono::milliseconds timeout) {
    // The deadline is fixed once, so a handshake that trickles in cannot extend the wait with each
    // piece.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    for (;;) {
        if (size_t end = line.find('\n'); end != std::string::npos) {
            // The rest must be saved before the line is cut: "ok\nab" returns "ok" and leaves "ab"
            // in pending_.
            pending_ = line.substr(end + 1);
            line.resize(end);
            return line;
        }
        // Without this limit, input that never contains LF would pile up until the deadline.
        if (line.size() > kPipeHandshakeLimit) return line;  // not a handshake; caller rejects it
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitReadable(input_.Get(), left))
            throw AdminError(AdminFailure::TimedOut, "the server sent no handshake");
        std::string chunk = ReadAvailable();
        if (chunk.empty()) throw closedEarly_();
        line += chunk;
    }
}

void StreamChannel::Write(std::string_view message) {
    if (!output_.Valid() || !WriteAll(output_.Get(), message))
        throw AdminError(AdminFailure::ConnectionLost, "cannot write to the server");
}

std::optional<std::string> StreamChannel::Read(std::chrono::milliseconds timeout) {
    // The exchange empties pending_, so these bytes are delivered exactly once and ahead of newer
    // ones.
    if (!pending_.empty()) return std::exchange(pending_, {});
    if (!WaitReadable(input_.Get(), timeout)) return std::nullopt;
    std::string chunk = ReadAvailable();
    if (chunk.empty())
        throw AdminError(AdminFailure::ConnectionLost, "the server closed the connection");
    return chunk;
}

std::string StreamChannel::ReadAvailable() {
    std::string chunk(65536, '\0');
    ssize_t length;
    do {
        length = ::read(input_.Get(), chunk.data(), chunk.size());
    } while (length < 0 && errno == EINTR);
    // A read error other than EINTR also gives an empty chunk, so the callers treat it like the
    // end of the stream.
    chunk.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return chunk;
}

}  // namespace vnt
