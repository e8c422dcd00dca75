// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire/PayloadLength.h"

namespace vnt {

// Converts lengths to and from four bytes by way of uint32_t, so negative values survive: -1
// becomes four 0xFF bytes and decodes to -1 again.
std::array<char, kPayloadLengthSize> EncodePayloadLength(int32_t length) {
    const auto value = static_cast<uint32_t>(length);
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

int32_t DecodePayloadLength(std::string_view bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < kPayloadLengthSize; ++i) {
        // Without the cast, a byte from 0x80 up could sign-extend and overwrite the higher bits.
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return static_cast<int32_t>(value);
}

}  // namespace vnt
