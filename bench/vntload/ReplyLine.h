// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace vntload {

// One reply line of the workstation protocol: "CODE text", or "CODE-text" for a line that more
// lines of the same reply follow. Pure parsing, no I/O.
struct ReplyLine {
    int code = -1;  // -1 when the line does not start with a three-digit code
    bool continued = false;

    static ReplyLine Parse(std::string_view line);
};

}  // namespace vntload
