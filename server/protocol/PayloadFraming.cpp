// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/PayloadFraming.h"

#include <algorithm>

namespace vnt {

// The length may arrive split over several calls. With 3 of its bytes already held and a length of
// 5, feeding 10 bytes takes 1 for the length and 5 as content, and returns 6.
size_t PayloadFraming::Feed(std::string_view bytes, const ContentSink& content) {
    size_t taken = 0;
    if (headerFilled_ < kPayloadLengthSize) {
        const size_t part = std::min(bytes.size(), kPayloadLengthSize - headerFilled_);
        std::copy_n(bytes.data(), part, header_ + headerFilled_);
        headerFilled_ += part;
        taken = part;
        if (headerFilled_ < kPayloadLengthSize) return taken;
        const int32_t length = DecodePayloadLength(std::string_view(header_, kPayloadLengthSize));
        untilClose_ = length < 0;
        // This value is never reduced, so every later byte is content and Complete() stays false.
        remaining_ = untilClose_ ? UINT64_MAX : static_cast<uint64_t>(length);
    }
    const size_t part = static_cast<size_t>(
        std::min<uint64_t>(remaining_, static_cast<uint64_t>(bytes.size() - taken)));
    if (part > 0) content(bytes.substr(taken, part));
    if (!untilClose_) remaining_ -= part;
    return taken + part;
}

}  // namespace vnt
