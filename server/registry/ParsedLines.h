// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a line-based file of the registry gave: the items of its good lines, and the numbers
// (from 1) of the lines that could not be read, which were left out.
#include <vector>

namespace vnt {

template <class Item>
struct ParsedLines {
    std::vector<Item> items;
    std::vector<int> damagedLines;
};

}  // namespace vnt
