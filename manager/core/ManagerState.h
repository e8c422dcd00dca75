// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state of the manager's window that is not a widget: what the server last reported, what
// the administrator has edited on the settings pages, and the flags of the connection. The
// reply processor and the setting commands change it; the window shows it. The client list,
// its header defaults and the client that holds the edit lock live in ClientListModel. Owned
// by the session, used on the main thread only.
#include <QString>
#include <QStringList>
#include <optional>

#include "manager/core/BackupHistory.h"

namespace vnt::manager {

// The server settings as last received from or sent to the server; the settings pages compare
// the edited values with them.
struct SettingsBackupRec {
    QString phLocation;
    int phMode = 0;
    bool FileUpdateStart = false;
    int BackupCount = 10;
    int tcpPort = 1026;
    int udpPort = 0;
    int askPassowrd = 0;
    QString Password;
    bool doLog = true;
    int maxLog = 128;
    bool doStats = true;
};

// The values of the settings pages' controls (phrase file location and mode, update on start,
// backup count, TCP and UDP port). Replies set them as they set the controls.
struct EditedSettings {
    QString location;
    int fileMode = 0;
    bool fileUpdateStart = false;
    int backupCount = 10;
    int tcpPort = 1026;
    int udpPort = 0;

    bool operator==(const EditedSettings&) const = default;
};

// hintStatus values.
enum HintStatus { kHintNone = 0, kHintChangesPending = 1, kHintApplied = 2 };

struct ManagerState {
    int clCount = 0;  // clients counted in the Information group
    bool isReadOnly = false;
    QString curServer;  // location of the open connection, backslashes removed
    QString servVer;
    QString serverIP;
    bool doStats = true;
    bool doBlock = false;
    QString curPass;
    int curPassMode = 0;
    SettingsBackupRec oldSettings;
    EditedSettings edited;
    bool isStartFinished = false;
    bool gotTCPMessage = false;
    int hintStatus = kHintNone;
    bool tcpOk = false;
    bool isCompatible = true;
    bool configMsgOn = false;
    QString logPath;
    QString configPath;
    int maxLogSize = 128;
    bool isRunning = false;
    QStringList ncList;  // addresses of clients already reported as incompatible
    bool skipDlg = false;
    BackupHistory backups;
    QStringList damagedLists;  // client lists that lost a line, until acknowledged
};

// Sets the client count; a negative count is ignored.
void SetClCount(ManagerState& state, int count);
// Switches statistics collection; the command to send when the switch changed, else nothing.
std::optional<QString> SetDoStats(ManagerState& state, bool flag);
// The text with every "\" removed.
QString StripBackslashes(const QString& text);

}  // namespace vnt::manager
