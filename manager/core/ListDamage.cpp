// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/ListDamage.h"

#include "manager/core/TextIds.h"
#include "wire/ClientListDamageWords.h"

namespace vnt::manager {
namespace {

// Holds the steps around acknowledging damaged lists as functions that keep no state: a payload
// becomes names, a Yes becomes a command, and a failure reply becomes a message. Sending the
// command and showing the message are left to the caller.
constexpr int kErrorCaption = 601;
constexpr int kInfoCaption = 617;

QString Latin(std::string_view text) {
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QStringList ParseDamagedLists(const QString& payload) {
    // Splitting an empty payload would otherwise give one empty name, which would count as a
    // damaged list.
    return payload.split(QChar(admin::kDamagedListSeparator), Qt::SkipEmptyParts);
}

std::optional<QString> ConfirmAcknowledgeDamage(const ManagerState& state, UserPrompts& prompts) {
    if (state.damagedLists.isEmpty()) return std::nullopt;
    if (!prompts.AskYesNoAbout(kInfoCaption, TextId::AcknowledgeDamageQuestion,
                               {state.damagedLists.join(QStringLiteral(", "))}))
        return std::nullopt;
    return Latin(admin::kAcknowledgeDamage);
}

std::optional<RecoveryMessage> AcknowledgeAnswer(const QString& reply) {
    const QString failed = Latin(admin::kAcknowledgeFailed);
    if (!reply.startsWith(failed)) return std::nullopt;
    return RecoveryMessage{
        kErrorCaption, TextId::DamageNotAcknowledged, {reply.mid(failed.size())}};
}

}  // namespace vnt::manager
