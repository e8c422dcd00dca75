// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vntload {

// Reads the head of an HTTP/1.1 response line by line: the status code and the body length.
// Pure parsing, no I/O; a response without Content-Length (chunked, or ended by closing) is
// reported as such and the caller refuses it, since keep-alive needs a known length.
class HttpResponseHead {
  public:
    // Takes the next head line (without CR LF). Returns false once the empty line that ends the
    // head was given.
    bool AddLine(std::string_view line);

    std::optional<int> Status() const { return status_; }
    std::optional<std::uint64_t> ContentLength() const { return contentLength_; }

  private:
    void AddHeader(std::string_view line);

    bool statusSeen_ = false;
    std::optional<int> status_;
    std::optional<std::uint64_t> contentLength_;
};

}  // namespace vntload
