#include "manager/core/ManagerState.h"

#include "wire/AdminWords.h"

namespace vnt::manager {

void SetClCount(ManagerState& state, int count) {
    if (count >= 0) state.clCount = count;
}

std::optional<QString> SetDoStats(ManagerState& state, bool flag) {
    if (flag == state.doStats) return std::nullopt;
    state.doStats = flag;
    state.oldSettings.doStats = flag;
    return admin::kSetDoStats + QString(flag ? u'1' : u'0');
}

bool SettingsChanged(const ManagerState& state) {
    const SettingsBackupRec& old = state.oldSettings;
    const EditedSettings& edited = state.edited;
    return edited.location != old.phLocation || edited.fileMode != old.phMode ||
           edited.fileUpdateStart != old.FileUpdateStart || edited.backupCount != old.BackupCount ||
           edited.tcpPort != old.tcpPort || edited.udpPort != old.udpPort ||
           state.curPass != old.Password || state.curPassMode != old.askPassowrd ||
           state.doStats != old.doStats;
}

QString StripBackslashes(const QString& text) {
    QString stripped = text;
    return stripped.remove(u'\\');
}

}  // namespace vnt::manager
