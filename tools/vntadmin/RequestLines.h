// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cuts the bytes of standard input into request lines, each at most a bounded length: the
// bytes of a longer line are dropped as they come (memory stays bounded) and the line is
// reported once as too long. A CR before the LF is dropped; a last line without LF counts
// when the input ends.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vnt {

struct RequestLine {
    std::string text;
    bool tooLong = false;
};

class RequestLines {
  public:
    explicit RequestLines(size_t limit) : limit_(limit) {}

    std::vector<RequestLine> Feed(std::string_view bytes);
    // The end of the input: the unfinished last line, if any.
    std::vector<RequestLine> Finish();

  private:
    size_t limit_;
    std::string line_;
    bool overflow_ = false;
};

}  // namespace vnt
