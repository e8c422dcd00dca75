// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Base64 of a text as every party of the system writes it: the text in the active code page,
// encoded with 76-character lines. Results must be bit-identical across all peers.
// Texts are UTF-8; bytes go through CodePage::Active().
#include <string>
#include <string_view>

namespace vnt {

std::string Base64EncodeText(std::string_view text);
std::string Base64DecodeText(std::string_view data);

}  // namespace vnt
