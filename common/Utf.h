// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversions between the program's text type (UTF-8 in std::string) and UTF-16 code units.
// Malformed UTF-8 decodes each bad byte as U+FFFD; unpaired surrogates encode as U+FFFD.
#include <string>
#include <string_view>

namespace vnt {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// True when every byte belongs to a well-formed UTF-8 sequence.
bool IsValidUtf8(std::string_view utf8);

// UTF-16 code units as bytes of the given byte order, and back; a trailing odd byte becomes
// U+FFFD.
std::string Utf16UnitsToBytes(std::u16string_view units, bool bigEndian);
std::u16string Utf16BytesToUnits(std::string_view bytes, bool bigEndian);

}  // namespace vnt
