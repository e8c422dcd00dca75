// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The update server's answer: an XML document whose root (any name) holds "interval", "info" and,
// for the workstation program ("client"), the server ("server") and the manager
// ("razuzozavager"), a "versions" element with the latest version at each update level. Each
// element is the first child of that name of its parent.
#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

// Version integers (3 digits per group) by update level; 0 means none.
using LevelVersions = std::array<int32_t, 5>;

enum UpdateProgram { Workstation = 0, Server = 1, Manager = 2, ProgramCount = 3 };

struct UpdateAnswer {
    int interval = 7;  // 7 when missing or not a number
    int info = 0;      // 0 when missing or not a number; 1 or 2: compare nothing
    std::array<LevelVersions, ProgramCount> versions{};
};

// The element names of the update levels 0 to 4.
extern const std::array<const char*, 5> UpdateLevelElements;

// nullopt when the document is not well-formed XML.
std::optional<UpdateAnswer> ReadUpdateAnswer(const QByteArray& document);
