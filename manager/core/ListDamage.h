// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Damaged client lists as the manager shows them: the server names the lists that lost a line
// it could not read, and while it does, new clients get no write and no configuration access.
// The notice above the pages names them; its Acknowledge button asks first and then tells the
// server that the administrator has looked at the damaged copies. Main thread only.
#include <QString>
#include <QStringList>
#include <optional>

#include "manager/core/ManagerState.h"
#include "manager/core/RecoveryCommands.h"
#include "manager/core/UserPrompts.h"

namespace vnt::manager {

// The file names of a "getdamagedlists:" payload; none when it is empty.
QStringList ParseDamagedLists(const QString& payload);
// Asks whether the damaged copies have been looked at; the command to send when the answer is
// Yes. Nothing, and no question, while no list is damaged.
std::optional<QString> ConfirmAcknowledgeDamage(const ManagerState& state, UserPrompts& prompts);
// The message for the answer to "ackdamagedlists" (the text after it), when it needs one: a
// failure, with the server's reason. The notice itself follows the "getdamagedlists:" notice.
std::optional<RecoveryMessage> AcknowledgeAnswer(const QString& reply);

}  // namespace vnt::manager
