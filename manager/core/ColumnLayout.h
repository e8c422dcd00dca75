// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules of the client list's columns that need no widget: which columns are shown and how
// wide, which the user may switch, sort and resize, and how a column moved by the user shifts
// the others. The window applies the results to its header and keeps the layout, which persists
// in the settings file.
#include "manager/core/ClientColumns.h"

namespace ClientColumns {

constexpr int Write = 0;
constexpr int Config = 1;
constexpr int Ip = 2;
constexpr int ComputerName = 3;
constexpr int Unused = 4;
constexpr int Version = 5;
constexpr int Status = 8;
// No column the user resizes gets narrower than this.
constexpr int MinimumWidth = 70;

// The write and configuration columns: check boxes, fixed width, no sorting.
bool IsCheckColumn(int type);
// The column menu offers only these.
bool IsSwitchable(int type);
bool IsSortable(int type);
bool IsStatistics(int type);
// The order is usable only when it holds every type exactly once.
bool IsValidOrder(const Layout& layout);
// The layout with an unusable order replaced by the default one (visibility and widths kept).
Layout Repaired(Layout layout);
// The position of the type; -1 when the order does not hold it.
int PositionOf(const Layout& layout, int type);
// The unused type is never shown, the check columns always, the others by their flag.
bool IsShown(const Layout& layout, int type);
// Check columns their default width, the others their stored width but at least the minimum.
int ShownWidth(const Layout& layout, int type);
// The user moved the column at position from to position to; those between shift toward from.
void MoveColumn(Layout& layout, int from, int to);
// The user resized a column: the width it takes (check columns snap back, others keep at least
// the minimum); other than for the check columns it is stored in the layout.
int ResizeColumn(Layout& layout, int type, int width);
// Shows a hidden column at its default width, hides a shown one.
void ToggleColumn(Layout& layout, int type);
bool StatisticsShown(const Layout& layout);
void HideStatistics(Layout& layout);

}  // namespace ClientColumns
