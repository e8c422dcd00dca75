// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/ColumnLayout.h"

#include <algorithm>

namespace ClientColumns {

bool IsCheckColumn(int type) {
    return type == Write || type == Config;
}

bool IsSwitchable(int type) {
    return type == Ip || type == Version || type == File || IsStatistics(type);
}

bool IsSortable(int type) {
    return type >= 0 && type < Count && !IsCheckColumn(type);
}

bool IsStatistics(int type) {
    return type == TimeSaved || type == MoneySaved;
}

bool IsValidOrder(const Layout& layout) {
    // Sorts a copy, so the layout keeps its order. A complete order sorts to 0, 1, 2 and so on; a
    // duplicate, a gap or a foreign number breaks that, as 0, 1, 1, 3 does at i = 2.
    std::array<int, Count> sorted = layout.typeAt;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < Count; ++i)
        if (sorted[i] != i) return false;
    return true;
}

Layout Repaired(Layout layout) {
    if (!IsValidOrder(layout)) layout.typeAt = DefaultOrder;
    return layout;
}

int PositionOf(const Layout& layout, int type) {
    const auto found = std::find(layout.typeAt.begin(), layout.typeAt.end(), type);
    return found == layout.typeAt.end() ? -1 : static_cast<int>(found - layout.typeAt.begin());
}

bool IsShown(const Layout& layout, int type) {
    if (type == Unused) return false;
    // The stored flag of a check column is ignored. For the others the type is used as an array
    // index, so it must lie between 0 and Count - 1.
    return IsCheckColumn(type) || layout.visible[type];
}

int ShownWidth(const Layout& layout, int type) {
    if (!IsShown(layout, type)) return 0;
    if (IsCheckColumn(type)) return DefaultWidth[type];
    return std::max(layout.width[type], MinimumWidth);
}

void MoveColumn(Layout& layout, int from, int to) {
    if (from < 0 || from >= Count || to < 0 || to >= Count || from == to) return;
    auto& order = layout.typeAt;
    // Rotating only the span between the two positions keeps the order a permutation. Of A B C D,
    // moving 0 to 2 gives B C A D, and moving 2 to 0 gives C A B D.
    if (from < to)
        std::rotate(order.begin() + from, order.begin() + from + 1, order.begin() + to + 1);
    else
        std::rotate(order.begin() + to, order.begin() + from, order.begin() + from + 1);
}

int ResizeColumn(Layout& layout, int type, int width) {
    if (IsCheckColumn(type)) return DefaultWidth[type];
    layout.width[type] = std::max(width, MinimumWidth);
    return layout.width[type];
}

void ToggleColumn(Layout& layout, int type) {
    layout.visible[type] = !layout.visible[type];
    // Showing a column again discards the width it had before; hiding leaves the stored width
    // untouched.
    if (layout.visible[type]) layout.width[type] = DefaultWidth[type];
}

bool StatisticsShown(const Layout& layout) {
    return layout.visible[TimeSaved] || layout.visible[MoneySaved];
}

void HideStatistics(Layout& layout) {
    layout.visible[TimeSaved] = false;
    layout.visible[MoneySaved] = false;
}

}  // namespace ClientColumns
