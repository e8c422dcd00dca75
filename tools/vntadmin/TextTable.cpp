// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/TextTable.h"

#include <algorithm>
#include <sstream>

namespace vnt {

// Takes two passes over the rows, since the widest cell of each column must be known before the
// first line can be padded. Rows may have different lengths, and widths are counted in bytes.
std::string FormatTextTable(const std::vector<TextRow>& rows) {
    std::vector<size_t> widths;
    for (const TextRow& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    std::ostringstream out;
    for (const TextRow& row : rows) {
        std::string line;
        for (size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            // The row's last cell gets no padding. In a column 6 wide, "get" is followed by 6 - 3
            // + 2 = 5 spaces.
            if (column + 1 < row.size())
                line += std::string(widths[column] - row[column].size() + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << '\n';
    }
    return out.str();
}

}  // namespace vnt
