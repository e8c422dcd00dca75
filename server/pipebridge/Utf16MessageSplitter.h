// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cuts a byte stream of UTF-16LE messages, each ended by U+0000, into the messages, terminator
// included. Alignment counts from the start of each message, so a zero byte pair that straddles
// two characters is not a terminator. A message growing beyond the limit without a terminator
// is given out as it stands (the receiver refuses it), which bounds the memory held.
#include <string>
#include <string_view>
#include <vector>

namespace vnt {

class Utf16MessageSplitter {
  public:
    explicit Utf16MessageSplitter(size_t limit) : limit_(limit) {}

    std::vector<std::string> Feed(std::string_view bytes);
    const std::string& Pending() const { return pending_; }

  private:
    size_t limit_;
    std::string pending_;
};

}  // namespace vnt
