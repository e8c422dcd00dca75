#include "manager/core/SettingsCommands.h"

#include "client/admin/ServerState.h"
#include "wire/AdminWords.h"
#include "wire/SettingTable.h"

namespace vnt::manager {
namespace {

// "setter:" + value of the setting of the shared table.
QString SetCommand(SettingId id, const QString& value) {
    return QString::fromStdString(SetMessage(SettingOf(id), value.toStdString()));
}

QString Number(int value) {
    return QString::number(value);
}

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

QStringList RequestServerState(ManagerState& state, const QString& ownVersion) {
    QStringList commands;
    for (const std::string& query : InitialQueries(ownVersion.toStdString()))
        commands << QString::fromStdString(query);
    state.hintStatus = kHintChangesPending;
    return commands;
}

SettingsChange SendChangedSettings(ManagerState& state, const QString& ownVersion) {
    SettingsBackupRec& old = state.oldSettings;
    const EditedSettings& edited = state.edited;
    SettingsChange change;
    QStringList& commands = change.commands;
    if (state.curPass != old.Password) {
        commands << SetCommand(SettingId::Password, state.curPass);
        old.Password = state.curPass;
    }
    if (state.curPassMode != old.askPassowrd) {
        commands << SetCommand(SettingId::PassMode, Number(state.curPassMode));
        old.askPassowrd = state.curPassMode;
    }
    commands << SetCommand(SettingId::FileMode, Number(edited.fileMode));
    old.phMode = edited.fileMode;
    if (edited.location != old.phLocation) {
        commands << SetCommand(SettingId::File, edited.location);
        old.phLocation = edited.location;
    }
    commands << SetCommand(SettingId::FileUpdate, Flag(edited.fileUpdateStart));
    old.FileUpdateStart = edited.fileUpdateStart;
    commands << SetCommand(SettingId::DoStats, Flag(state.doStats));
    old.doStats = state.doStats;
    if (edited.tcpPort != old.tcpPort) {
        commands << SetCommand(SettingId::Port, Number(edited.tcpPort));
        old.tcpPort = edited.tcpPort;
        change.restarts = SettingOf(SettingId::Port).change == SettingChange::Restarts;
    }
    if (edited.udpPort != old.udpPort) {
        commands << SetCommand(SettingId::UdpPort, Number(edited.udpPort));
        old.udpPort = edited.udpPort;
    }
    commands << SetCommand(SettingId::BackupCount, Number(edited.backupCount));
    old.BackupCount = edited.backupCount;
    if (!change.restarts) commands << QString::fromLatin1(admin::kReloadSettings);
    commands << RequestServerState(state, ownVersion);
    state.hintStatus = kHintApplied;
    if (change.restarts) commands << QString::fromLatin1(admin::kClientList);
    return change;
}

}  // namespace vnt::manager
