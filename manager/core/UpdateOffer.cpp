// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/UpdateOffer.h"

#include <QStringList>

#include "common/VersionNumber.h"
#include "manager/core/TextFormat.h"
#include "manager/core/TextIds.h"

namespace {

// Picks for each program the version worth offering and words the result as one question.
// ChooseOffers takes the answer by value, so RankLevels can clear entries in that copy before
// ChooseLevel compares the rest with the installed version. A 0 in the result means no offer, and
// OfferQuestion skips it.
constexpr int32_t MajorUnit = 1000000;

}  // namespace

void RankLevels(LevelVersions& versions, int highestLevel) {
    int32_t highest = 0;
    // With versions 5, 3, 7 at levels 1 to 3, level 2 is cleared because 3 does not exceed 5; an
    // equal version is cleared too.
    for (int level = 1; level <= highestLevel; ++level) {
        if (versions[level] > highest)
            highest = versions[level];
        else
            versions[level] = 0;
    }
}

std::optional<int> ChooseLevel(const LevelVersions& versions, int highestLevel, int32_t installed) {
    for (int level = highestLevel; level >= 1; --level) {
        if (versions[level] > installed) return level;
    }
    // Level 0 counts only when the leading group rises: 9001002 against 8005000 compares 9 with 8
    // and is offered, 8006000 is not.
    if (versions[0] / MajorUnit > installed / MajorUnit) return 0;
    return std::nullopt;
}

OfferedVersions ChooseOffers(UpdateAnswer answer, int highestLevel,
                             const std::array<int32_t, ProgramCount>& installed) {
    OfferedVersions offers{};
    for (int program = 0; program < ProgramCount; ++program) {
        LevelVersions& versions = answer.versions[program];
        if (highestLevel != 0) RankLevels(versions, highestLevel);
        if (auto level = ChooseLevel(versions, highestLevel, installed[program])) {
            offers[program] = versions[*level];
        }
    }
    return offers;
}

QString OfferQuestion(const OfferedVersions& offers, const TextLookup& text) {
    static constexpr std::array<int, ProgramCount> offerTexts = {
        TextId::OfferWorkstation, TextId::OfferServer, TextId::OfferManager};
    QStringList list;
    for (int program = 0; program < ProgramCount; ++program) {
        if (offers[program] == 0) continue;
        const QString version = QString::fromStdString(vnt::IntToVersion(offers[program]));
        list << FormatText(text(offerTexts[program]), {version});
    }
    return FormatText(text(TextId::UpdateOffer), {list.join(", ")});
}
