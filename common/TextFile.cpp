// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/TextFile.h"

#include "common/Utf.h"

namespace vnt {

namespace {

// Turns file bytes into UTF-8 text and back, with the byte-order mark deciding the coding.
// DecodeText strips the mark and reports the coding it found; passing that value to EncodeText
// restores the same mark and byte order. The bytes FF FE 41 00, for example, decode to "A" with
// Utf16Le.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

}  // namespace

DecodedText DecodeText(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Bom)) {
        return {std::string(bytes.substr(kUtf8Bom.size())), TextEncoding::Utf8Bom};
    }
    if (bytes.starts_with(kUtf16LeBom)) {
        return {Utf16ToUtf8(Utf16BytesToUnits(bytes.substr(2), false)), TextEncoding::Utf16Le};
    }
    if (bytes.starts_with(kUtf16BeBom)) {
        return {Utf16ToUtf8(Utf16BytesToUnits(bytes.substr(2), true)), TextEncoding::Utf16Be};
    }
    // Without a mark the bytes are passed on unchecked, so malformed UTF-8 reaches the caller as
    // it is.
    return {std::string(bytes), TextEncoding::Utf8};
}

std::string EncodeText(std::string_view utf8, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8Bom:
            return std::string(kUtf8Bom) + std::string(utf8);
        case TextEncoding::Utf16Le:
            return std::string(kUtf16LeBom) + Utf16UnitsToBytes(Utf8ToUtf16(utf8), false);
        case TextEncoding::Utf16Be:
            return std::string(kUtf16BeBom) + Utf16UnitsToBytes(Utf8ToUtf16(utf8), true);
        case TextEncoding::Utf8:
            break;
    }
    return std::string(utf8);
}

}  // namespace vnt
