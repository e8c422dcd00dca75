// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/RecoveryCommands.h"

#include "manager/core/TextIds.h"
#include "manager/core/WindowStatus.h"
#include "wire/AdminWords.h"

namespace vnt::manager {
namespace {

// Composes the commands that restore a backup or release the edit lock, and turns the server's
// replies into messages for the administrator. The Confirm functions ask first and give a command
// only on Yes; the Answer functions map a reply to a caption, a text and its arguments.
RecoveryMessage Done(int text, const QString& argument) {
    return {TextId::InformationCaption, text, {argument}};
}

RecoveryMessage Refused(int text, const QStringList& arguments = {}) {
    return {TextId::NotDoneCaption, text, arguments};
}

// The text after "prefix;" when the reply starts with it.
std::optional<QString> After(const QString& reply, const QString& prefix) {
    // The ";" is part of the match, so a reply of the prefix alone gives nothing.
    if (!reply.startsWith(prefix + ';')) return std::nullopt;
    return reply.mid(prefix.size() + 1);
}

}  // namespace

std::optional<RecoveryMessage> RestoreRefusedBeforehand(const QString& editingBy, bool readOnly) {
    // Read-only is tested first, so it is the reason given when a client also holds the lock.
    if (readOnly) return Refused(TextId::RestoreReadOnly);
    if (!editingBy.isEmpty()) return Refused(TextId::RestoreLocked, {editingBy});
    return std::nullopt;
}

std::optional<QString> ConfirmRestore(const BackupRecord& backup, UserPrompts& prompts) {
    const QString time = QString::fromStdString(backup.time);
    if (!prompts.AskYesNoAbout(TextId::QuestionCaption, TextId::RestoreQuestion, {time}))
        return std::nullopt;
    // The question shows the backup's time, but the command identifies it by name.
    return admin::kRestoreBackup + QString::fromStdString(backup.name);
}

std::optional<QString> ConfirmRelease(const ClientListModel& clients, UserPrompts& prompts) {
    // A copy taken before the question, so the command names the client the administrator was
    // asked about, even if the lock changes hands meanwhile.
    const QString holder = clients.EditingBy();
    if (holder.isEmpty()) return std::nullopt;
    const QString address = EditorAddress(clients.Clients(), holder);
    const QString named = address.isEmpty() ? holder : holder + " (" + address + ')';
    if (!prompts.AskYesNoAbout(TextId::QuestionCaption, TextId::ReleaseLockQuestion, {named}))
        return std::nullopt;
    // The address only helps in the question; the command carries the bare holder.
    return admin::kReleaseLockOf + holder;
}

RecoveryMessage RestoreAnswer(const QString& reply, const QString& backupTime) {
    // A restore is confirmed by the bare word, compared whole, whereas ReleaseAnswer expects the
    // holder after it.
    if (reply == QLatin1String(admin::kDone)) return Done(TextId::BackupRestored, backupTime);
    if (reply == QLatin1String(admin::kUnknownBackup))
        return Refused(TextId::RestoreUnknownBackup, {backupTime});
    if (std::optional<QString> holder = After(reply, admin::kLockedBy))
        return Refused(TextId::RestoreLocked, {*holder});
    if (reply == QLatin1String(admin::kReadOnly)) return Refused(TextId::RestoreReadOnly);
    if (reply == QLatin1String(admin::kNotShared)) return Refused(TextId::RestoreNotShared);
    if (reply == QLatin1String(admin::kChangedMeanwhile)) return Refused(TextId::RestoreChanged);
    // "failed;" and its description, or an answer this manager does not know: shown as is.
    return Refused(TextId::RestoreFailed, {After(reply, admin::kFailedBecause).value_or(reply)});
}

bool RestoreAnswerOutdatesList(const QString& reply) {
    return reply == QLatin1String(admin::kUnknownBackup) ||
           reply == QLatin1String(admin::kChangedMeanwhile);
}

RecoveryMessage ReleaseAnswer(const QString& reply) {
    if (std::optional<QString> holder = After(reply, admin::kDone))
        return Done(TextId::LockReleased, *holder);
    if (std::optional<QString> holder = After(reply, admin::kHeldByOther))
        return Refused(TextId::LockHeldByOther, {*holder});
    // Any other reply, including an unknown one, is reported as a lock already free.
    return Refused(TextId::LockAlreadyFree);
}

}  // namespace vnt::manager
