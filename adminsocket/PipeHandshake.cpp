// SPDX-License-Identifier: GPL-3.0-or-later
#include "adminsocket/PipeHandshake.h"

namespace vnt {

// Strips the whole run of trailing CR and LF, then wants an exact match: "VNTPIPE 1 OK\r\n" gives
// Ok, a trailing space Unknown.
PipeHandshake ParsePipeHandshake(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    if (text == kPipeHandshakeOk) return PipeHandshake::Ok;
    if (text == kPipeHandshakeBusy) return PipeHandshake::Busy;
    return PipeHandshake::Unknown;
}

}  // namespace vnt
