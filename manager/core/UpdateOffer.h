// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which versions of an update answer are offered: per program, only versions that rise with
// the level count, then the highest level up to the chosen one that is newer than what is
// installed, else a new major version.
#include <QString>
#include <functional>
#include <optional>

#include "manager/core/UpdateAnswer.h"

// Keeps at levels 1..highestLevel only versions above every lower level's; level 0 untouched.
void RankLevels(LevelVersions& versions, int highestLevel);

// The level to offer against the installed version, or nullopt.
std::optional<int> ChooseLevel(const LevelVersions& versions, int highestLevel, int32_t installed);

// The version offered for each program, 0 when none.
using OfferedVersions = std::array<int32_t, ProgramCount>;
OfferedVersions ChooseOffers(UpdateAnswer answer, int highestLevel,
                             const std::array<int32_t, ProgramCount>& installed);

// The question to the user: text 652 with the offers (texts 560-562) joined by ", ".
using TextLookup = std::function<QString(int number)>;
QString OfferQuestion(const OfferedVersions& offers, const TextLookup& text);
