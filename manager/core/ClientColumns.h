// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The columns of the client list by type: 0 write access, 1 configuration access, 2 IP,
// 3 computer name, 4 never shown, 5 version, 6 time saved, 7 money saved, 8 status, 9 whether
// the client holds the current phrase file. Their order by position, visibility and width are
// the user's and persist in the settings file.
#include <array>

namespace ClientColumns {

constexpr int Count = 10;
constexpr int TimeSaved = 6;
constexpr int MoneySaved = 7;
constexpr int File = 9;

// Type shown at each position when nothing is saved. The file column came last: a settings
// file written before it existed lists nine positions and gets it, hidden, at the end.
constexpr std::array<int, Count> DefaultOrder = {0, 1, 8, 2, 3, 5, 6, 7, 4, 9};
// By type. The IP column holds a whole address of 15 characters ("192.168.178.200").
constexpr std::array<bool, Count> DefaultVisible = {true, true, true,  true, false,
                                                    true, true, false, true, false};
constexpr std::array<int, Count> DefaultWidth = {65, 65, 110, 200, 0, 55, 100, 100, 100, 70};

struct Layout {
    std::array<int, Count> typeAt = DefaultOrder;      // by position
    std::array<bool, Count> visible = DefaultVisible;  // by type
    std::array<int, Count> width = DefaultWidth;       // by type
};

}  // namespace ClientColumns
