// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands the Monitor page sends when the administrator changes the client list: check
// box clicks in the write and configuration columns, the buttons that apply the header state
// to every client, and Block/Unblock. Each function changes the records as the page does and
// returns the commands to send, in order; questions go through UserPrompts. Main thread only.
#include <QList>
#include <QStringList>

#include "manager/core/ClientListModel.h"
#include "manager/core/UserPrompts.h"

namespace vnt::manager {

// The header check box of the write or configuration column: the server's default for new
// clients ("setdefwrite:" / "setdefconfig:"); no row changes.
QString HeaderCheckCommand(int columnType, bool checked);
// A click on the check box of a data row. Nothing for a blocked client (the box stays as it
// was). Withdrawing write access from the client that edits the phrase file needs a Yes.
QStringList CheckBoxCommands(ClientListModel& clients, int row, int columnType, bool checked,
                             UserPrompts& prompts);
// Every row, last to first, takes the header state of the write (configuration) column.
QStringList ApplyWriteToAll(ClientListModel& clients, bool checked, UserPrompts& prompts);
QStringList ApplyConfigToAll(ClientListModel& clients, bool checked);
// "block:" + ID for the selected clients not yet blocked, last row first; connected clients
// only when the one question for them is answered Yes.
QStringList BlockCommands(const ClientListModel& clients, QList<int> selectedRows,
                          UserPrompts& prompts);
// "block:" + ID + ";0" for the selected clients that are blocked, last row first.
QStringList UnblockCommands(const ClientListModel& clients, QList<int> selectedRows);
// Whether Block (Unblock) is offered for the selection.
bool CanBlock(const ClientListModel& clients, const QList<int>& selectedRows);
bool CanUnblock(const ClientListModel& clients, const QList<int>& selectedRows);

}  // namespace vnt::manager
