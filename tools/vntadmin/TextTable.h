// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rows of text as aligned columns: each column as wide as its widest cell plus two spaces, no
// spaces at the end of a line. The first row is the heading.
#include <string>
#include <vector>

namespace vnt {

using TextRow = std::vector<std::string>;

std::string FormatTextTable(const std::vector<TextRow>& rows);

}  // namespace vnt
