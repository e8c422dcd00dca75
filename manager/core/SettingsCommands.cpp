#include "manager/core/SettingsCommands.h"

#include "tools/adminlib/ServerState.h"
#include "tools/adminlib/SettingTable.h"

namespace vnt::manager {
namespace {

// "setter:" + value of the named setting of the shared table.
QString SetCommand(const char* name, const QString& value) {
    return QString::fromUtf8(FindSetting(name)->setter) + value;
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
        commands << SetCommand("pass", state.curPass);
        old.Password = state.curPass;
    }
    if (state.curPassMode != old.askPassowrd) {
        commands << SetCommand("passmode", Number(state.curPassMode));
        old.askPassowrd = state.curPassMode;
    }
    commands << SetCommand("filemode", Number(edited.fileMode));
    old.phMode = edited.fileMode;
    if (edited.location != old.phLocation) {
        commands << SetCommand("file", edited.location);
        old.phLocation = edited.location;
    }
    commands << SetCommand("fileupdate", Flag(edited.fileUpdateStart));
    old.FileUpdateStart = edited.fileUpdateStart;
    commands << SetCommand("dostats", Flag(state.doStats));
    old.doStats = state.doStats;
    if (edited.tcpPort != old.tcpPort) {
        commands << SetCommand("port", Number(edited.tcpPort));
        old.tcpPort = edited.tcpPort;
        change.restarts = FindSetting("port")->restarts;
    }
    if (edited.udpPort != old.udpPort) {
        commands << SetCommand("udpport", Number(edited.udpPort));
        old.udpPort = edited.udpPort;
    }
    commands << SetCommand("backupcount", Number(edited.backupCount));
    old.BackupCount = edited.backupCount;
    if (!change.restarts) commands << QStringLiteral("reloadsettings");
    commands << RequestServerState(state, ownVersion);
    state.hintStatus = kHintApplied;
    if (change.restarts) commands << QStringLiteral("cllist");
    return change;
}

}  // namespace vnt::manager
