// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Follows one incoming payload on the byte stream: the 4-byte length, then that many content
// bytes, or, for a negative length, content until the sender closes. Tells how many of the
// bytes fed belong to the payload, so whatever follows it is read as command lines again.
// No I/O; the content is handed on piece by piece, never collected.
#include <cstdint>
#include <functional>
#include <string_view>

#include "wire/PayloadLength.h"

namespace vnt {

class PayloadFraming {
  public:
    using ContentSink = std::function<void(std::string_view)>;

    // Returns how many of the bytes were taken; fewer than given only once Complete().
    size_t Feed(std::string_view bytes, const ContentSink& content);
    // The length is known and all content arrived.
    bool Complete() const { return headerFilled_ == kPayloadLengthSize && remaining_ == 0; }
    // The length was negative: the end of the stream ends the content.
    bool RunsUntilClose() const { return untilClose_; }
    // The sender closed; true when that is a proper end of the payload.
    bool EndOfStreamCompletes() const { return headerFilled_ == kPayloadLengthSize && untilClose_; }

  private:
    char header_[kPayloadLengthSize] = {};
    size_t headerFilled_ = 0;
    bool untilClose_ = false;
    uint64_t remaining_ = 0;
};

}  // namespace vnt
