// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recovering the phrase file from the manager: restoring one of its backups and releasing the
// edit lock of a workstation that no longer uses it. Each asks first; the command sent names
// exactly what the administrator was asked about (the backup's file name, the holder's ID, so
// that a lock taken by another client meanwhile stays). The server's answer is reported with
// a message that names the reason of a refusal.
#include <QString>
#include <QStringList>
#include <optional>

#include "client/admin/BackupRecord.h"
#include "manager/core/ClientListModel.h"
#include "manager/core/UserPrompts.h"

namespace vnt::manager {

struct RecoveryMessage {
    int caption = 0;
    int text = 0;
    QStringList arguments;
};

// Why a restore cannot be carried out now (a workstation holds the edit lock, the file is
// read-only), told instead of asking; nothing when it can.
std::optional<RecoveryMessage> RestoreRefusedBeforehand(const QString& editingBy, bool readOnly);
// Asks whether to put the backup (named by its time) in place of the phrase file; the command
// to send when the answer is Yes.
std::optional<QString> ConfirmRestore(const BackupRecord& backup, UserPrompts& prompts);
// Asks whether to release the edit lock of the client that holds it (named by its ID and
// address, as the file status names it); the command to send when the answer is Yes. Nothing,
// and no question, when nobody holds the lock.
std::optional<QString> ConfirmRelease(const ClientListModel& clients, UserPrompts& prompts);

// The message for the answer to "restorebackup:" (the text after it); backupTime names the
// backup that was asked for.
RecoveryMessage RestoreAnswer(const QString& reply, const QString& backupTime);
// Whether the answer to a restore means the list of backups is out of date.
bool RestoreAnswerOutdatesList(const QString& reply);
// The message for the answer to "releaselock" (the text after "releaselock:").
RecoveryMessage ReleaseAnswer(const QString& reply);

}  // namespace vnt::manager
