// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/ManagerState.h"

#include "wire/AdminWords.h"

namespace vnt::manager {

// Guards changes to the window's state and composes the statistics command, which the caller must
// send.
void SetClCount(ManagerState& state, int count) {
    if (count >= 0) state.clCount = count;
}

std::optional<QString> SetDoStats(ManagerState& state, bool flag) {
    if (flag == state.doStats) return std::nullopt;
    state.doStats = flag;
    // Kept equal to doStats, so a later comparison finds no unsent change.
    state.oldSettings.doStats = flag;
    return admin::kSetDoStats + QString(flag ? u'1' : u'0');
}

QString StripBackslashes(const QString& text) {
    QString stripped = text;
    return stripped.remove(u'\\');
}

}  // namespace vnt::manager
