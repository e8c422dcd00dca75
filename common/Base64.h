// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Standard Base64 (RFC 4648 alphabet with "=" padding) of raw bytes.
#include <optional>
#include <string>
#include <string_view>

namespace vnt {

// With lineBreaks, CR LF follows every 76 output characters, also after the last group when the
// output length is an exact multiple of 76.
std::string EncodeBase64(std::string_view bytes, bool lineBreaks);
// Skips every character outside the alphabet; "=" ends a group early, and a truncated last
// group yields the bytes its characters determine. Never fails.
std::string DecodeBase64Lenient(std::string_view data);
// Accepts only unbroken, correctly padded Base64; nullopt for anything else.
std::optional<std::string> DecodeBase64Strict(std::string_view data);

}  // namespace vnt
