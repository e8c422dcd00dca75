// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/ReplyLine.h"

namespace vntload {

// The code is stored only after all checks, so a rejected line keeps -1. "250-a" gives 250 and
// continued, a bare "250" is a complete last line, and "2500" is rejected.
ReplyLine ReplyLine::Parse(std::string_view line) {
    ReplyLine reply;
    if (line.size() < 3) return reply;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9') return reply;
        code = code * 10 + (line[i] - '0');
    }
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return reply;
    reply.code = code;
    reply.continued = line.size() > 3 && line[3] == '-';
    return reply;
}

}  // namespace vntload
