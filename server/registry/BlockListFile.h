// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes of block.txt: one blocked client ID per line. Written as UTF-8 with CR LF after
// every line; read as UTF-8 unless a UTF-8 or UTF-16 byte-order mark says otherwise, with CR,
// LF or CR LF ending a line.
#include <string>
#include <string_view>
#include <vector>

#include "server/registry/ParsedLines.h"

namespace vnt {

// Empty lines carry no ID and are left out. A line that is not well-formed text in the file's
// coding (bytes that are not UTF-8, UTF-16 that does not decode) is reported as damaged.
ParsedLines<std::string> ParseBlockList(std::string_view bytes);
std::string FormatBlockList(const std::vector<std::string>& ids);

}  // namespace vnt
