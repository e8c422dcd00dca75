// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/UsAscii.h"

namespace vnt {

namespace {

bool IsAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}
bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string DecodeUsAscii(std::string_view bytes) {
    std::string text(bytes);
    for (char& c : text) {
        if (!IsAscii(c)) c = '?';
    }
    return text;
}

std::string EncodeUsAscii(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    for (const char c : utf8) {
        if (IsAscii(c)) {
            bytes += c;
        } else if (!IsContinuationByte(c)) {
            // Continuation bytes add nothing, since their lead byte already gave the "?".
            bytes += '?';
        }
    }
    return bytes;
}

}  // namespace vnt
