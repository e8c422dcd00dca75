// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands that ask the server for its whole state and that send the edited server
// settings (the Update button), as pure logic over ManagerState. The caller sends them in
// order with the connection.
#include <QString>
#include <QStringList>

#include "manager/core/ManagerState.h"

namespace vnt::manager {

// The queries of the start of every connection, "getcompatible:" with the manager's own
// version first; sets hintStatus to "changes pending".
QStringList RequestServerState(ManagerState& state, const QString& ownVersion);

// Whether any edited server setting the Update sends differs from what the server last
// reported.
bool SettingsChanged(const ManagerState& state);

struct SettingsChange {
    QStringList commands;
    // The TCP port changed, so the server restarts: the caller empties the client list
    // before the server's answers to these commands arrive (the final "cllist" fills it).
    bool restarts = false;
};

// The edited settings in the settings table's Update order, the IfChanged ones only when they
// differ from what the server reported (which takes each sent value), "reloadsettings" unless
// the server restarts, then RequestServerState, then "cllist" after a restart. Leaves
// hintStatus "applied".
SettingsChange SendChangedSettings(ManagerState& state, const QString& ownVersion);

}  // namespace vnt::manager
