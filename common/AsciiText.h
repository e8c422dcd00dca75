// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ASCII-only text helpers shared by the parsers of this library: case folding that does not
// depend on the process locale, and trimming of blanks and control characters.
#include <string>
#include <string_view>

namespace vnt {

char AsciiLower(char c);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
// Drops characters with codes 0..32 at both ends.
std::string_view TrimControls(std::string_view text);
// Drops blanks and tabs at both ends.
std::string_view TrimBlanks(std::string_view text);
// True when the text holds a character with a code of 0..31 or 127 (tab and line ends too).
bool HasControlCharacter(std::string_view text);

}  // namespace vnt
