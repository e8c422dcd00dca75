// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "vntserver pipe-bridge": relays a manager's byte stream to the local admin socket, so a
// manager reaches a remote server with "ssh HOST vntserver pipe-bridge".
//
// The stream: the bridge first writes the server's handshake message followed by LF
// ("VNTPIPE 1 OK\n", or "VNTPIPE 1 BUSY\n" before it ends), then every message of the server
// as it comes (frames, which end in LF themselves). In the other direction it cuts the
// manager's bytes into messages at each UTF-16LE U+0000 terminator (an aligned pair of zero
// bytes counted from the start of the message), terminator included, and sends each as one
// socket message; a run of more than 1000 bytes without a terminator is sent as it stands, which
// the server refuses by ending the connection.
//
// Returns 0 when either side ends the stream; otherwise the admin tools' exit code of the
// failure (no server, not allowed, busy), after a line on standard error. SIGPIPE is ignored
// while it runs, so a vanished reader ends the relay instead of the process.
#include <filesystem>

namespace vnt {

int RunPipeBridge(const std::filesystem::path& socketPath, int inFd, int outFd);

}  // namespace vnt
