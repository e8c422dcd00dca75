// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/LineReceive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <asio/error.hpp>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace vnt {

namespace {

// The bytes the kernel says it still holds after this read, or -1 when it said nothing. A
// received end of stream counts as one byte, so that it is read like data.
int BytesLeft(msghdr& message) {
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_TCP && header->cmsg_type == TCP_CM_INQ) {
            int left = 0;
            std::memcpy(&left, CMSG_DATA(header), sizeof left);
            return left;
        }
    }
    return -1;
}

// True when `bytes` end with a line that has text: the command loop answers every such line,
// and sending the answer meets a reset that came with it. A blank line has no answer.
bool EndsWithAnsweredLine(std::string_view bytes) {
    if (!bytes.ends_with('\n')) return false;
    bytes.remove_suffix(1);
    const size_t text = bytes.find_last_not_of('\r');
    return text != std::string_view::npos && bytes[text] != '\n';
}

}  // namespace

void ReportBytesLeftOnRead(int socket) {
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_INQ, &on, sizeof on);
}

LineReceive ReceiveLines(int socket, std::span<char> buffer) {
    iovec part{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    LineReceive result;
    ssize_t count;
    do {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        count = ::recvmsg(socket, &message, MSG_DONTWAIT);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        result.wouldBlock = errno == EAGAIN || errno == EWOULDBLOCK;
        if (!result.wouldBlock)
            result.error = std::error_code(errno, asio::error::get_system_category());
        return result;
    }
    if (count == 0) {
        result.error = asio::error::eof;
        return result;
    }
    result.count = static_cast<size_t>(count);
    // A read that stopped inside a line, or at a blank one, is followed by another at once: a
    // reset that came with these bytes is then seen without delay.
    result.drained = BytesLeft(message) == 0 &&
                     EndsWithAnsweredLine(std::string_view(buffer.data(), result.count));
    return result;
}

}  // namespace vnt
