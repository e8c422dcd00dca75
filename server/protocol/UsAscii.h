// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command server's text coding: US-ASCII. What ASCII cannot carry becomes "?".
#include <string>
#include <string_view>

namespace vnt {

// A received line: every byte above 127 becomes "?".
std::string DecodeUsAscii(std::string_view bytes);
// Text to send (UTF-8): every character outside ASCII becomes one "?".
std::string EncodeUsAscii(std::string_view utf8);

}  // namespace vnt
