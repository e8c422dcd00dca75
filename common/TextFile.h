// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading and writing the server's text files: UTF-8 by default; a UTF-8 or UTF-16 byte-order
// mark selects that coding on reading and is kept when the file is written back.
#include <string>
#include <string_view>

namespace vnt {

enum class TextEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

struct DecodedText {
    std::string utf8;
    TextEncoding encoding = TextEncoding::Utf8;
};

DecodedText DecodeText(std::string_view bytes);
std::string EncodeText(std::string_view utf8, TextEncoding encoding);

}  // namespace vnt
