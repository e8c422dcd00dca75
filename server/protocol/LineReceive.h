// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One read of a command connection that also says whether the socket is now empty.

#include <cstddef>
#include <span>
#include <system_error>

namespace vnt {

struct LineReceive {
    std::error_code error;  // asio::error::eof at the end of the stream
    size_t count = 0;       // bytes read into the buffer
    bool wouldBlock = false;
    // Nothing is left behind (no data, no end of the stream) and the bytes read end with a line
    // that is answered, so that a reset that came with them is met when the answer is sent.
    bool drained = false;
};

// Asks the kernel to report, with each read, how much the socket still holds (TCP_INQ). A kernel
// that cannot reports nothing, and no read is then taken as having emptied the socket.
void ReportBytesLeftOnRead(int socket);

// Reads once into `buffer` without blocking.
LineReceive ReceiveLines(int socket, std::span<char> buffer);

}  // namespace vnt
