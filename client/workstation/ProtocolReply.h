// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A reply of the workstation protocol as a client reads it: lines "code-text" continue it,
// the line "code text" ends it. Parsing is pure; no I/O.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vnt::client {

struct ProtocolReply {
    int code = 0;
    std::vector<std::string> lines;  // the texts, in order

    const std::string& Text() const { return lines.back(); }
};

// Collects reply lines one at a time.
class ReplyAssembler {
  public:
    // Takes one received line (without CR LF). True when the reply is complete. Throws
    // std::runtime_error for a line that is not part of a reply.
    bool Add(std::string_view line);
    ProtocolReply Take();

  private:
    ProtocolReply reply_;
    bool complete_ = false;
};

}  // namespace vnt::client
