// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The length that precedes a phrase file on the TCP stream: a signed 32-bit integer, most
// significant byte first. A negative length means the content runs until the sender closes.
#include <array>
#include <cstdint>
#include <string_view>

namespace vnt {

constexpr size_t kPayloadLengthSize = 4;

std::array<char, kPayloadLengthSize> EncodePayloadLength(int32_t length);
// `bytes` holds at least kPayloadLengthSize bytes.
int32_t DecodePayloadLength(std::string_view bytes);

}  // namespace vnt
