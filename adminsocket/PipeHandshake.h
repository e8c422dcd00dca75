// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transport handshake of the admin socket: the first message of every accepted connection,
// before any frame. "VNTPIPE 1 OK" admits the manager; "VNTPIPE 1 BUSY" tells it another manager
// is connected, and the server closes the connection after it. Across the pipe bridge the same
// text travels as one line ended by LF.
#include <string_view>

namespace vnt {

inline constexpr std::string_view kPipeHandshakeOk = "VNTPIPE 1 OK";
inline constexpr std::string_view kPipeHandshakeBusy = "VNTPIPE 1 BUSY";
// The longest handshake a reader needs to accept (line end included).
inline constexpr size_t kPipeHandshakeLimit = 64;

enum class PipeHandshake { Ok, Busy, Unknown };

// Reads a received handshake; a trailing CR/LF is ignored.
PipeHandshake ParsePipeHandshake(std::string_view text);

}  // namespace vnt
