// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/workstation/ProtocolReply.h"

#include <charconv>
#include <stdexcept>

namespace vnt::client {

// Assembles a reply from lines that start with the same three-digit code. Add returns true at the
// last line, and Take then hands the reply over and resets the state for the next one. "250-a"
// followed by "250 b" gives code 250 with the lines "a" and "b".
bool ReplyAssembler::Add(std::string_view line) {
    int code = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), code);
    const size_t digits = static_cast<size_t>(end - line.data());
    if (error != std::errc() || digits != 3 ||
        (digits < line.size() && line[digits] != ' ' && line[digits] != '-') ||
        (!reply_.lines.empty() && code != reply_.code)) {
        throw std::runtime_error("unexpected reply from the server: \"" + std::string(line) + "\"");
    }
    reply_.code = code;
    reply_.lines.emplace_back(digits < line.size() ? line.substr(digits + 1) : "");
    // A "-" after the code announces more lines; a space or a bare code ends the reply.
    complete_ = digits == line.size() || line[digits] == ' ';
    return complete_;
}

ProtocolReply ReplyAssembler::Take() {
    ProtocolReply reply = std::move(reply_);
    reply_ = {};
    complete_ = false;
    return reply;
}

}  // namespace vnt::client
