// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text rules of the client registry: IDs compare without regard to ASCII letter case (IDs
// reach the server as US-ASCII), and stored texts are cut to their field's limit in characters.
#include <string>
#include <string_view>

namespace vnt {

// Negative, zero or positive as a sorts before, equal to or after b, ignoring ASCII case.
int CompareIDs(std::string_view a, std::string_view b);
// The first `limit` characters of a UTF-8 text; a character is never split.
std::string CutToChars(std::string_view text, size_t limit);

}  // namespace vnt
