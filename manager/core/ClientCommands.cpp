// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/ClientCommands.h"

#include <algorithm>

#include "wire/AdminWords.h"

namespace vnt::manager {
namespace {

// Turns the administrator's changes to client rows into commands for the server. Check box changes
// update the records at once, while blocking and unblocking only read them. Single clicks and the
// change to all rows share WriteCommands, and so the same question about the editing client. IDs,
// not row numbers, are carried across a question, because the list may change while it is open.
constexpr int kQuestionCaption = 626;
constexpr int kRemoveEditorsWriteText = 636;
constexpr int kBlockConnectedText = 656;

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString IdOf(const ClientListModel& clients, int row) {
    return QString::fromStdString(clients.Client(row).ID);
}

QStringList WriteCommands(ClientListModel& clients, int row, bool checked, UserPrompts& prompts) {
    const QString id = IdOf(clients, row);
    if (checked) {
        // Granting needs no question, even for the client that is editing.
        clients.SetCanWrite(row, true);
        return {admin::kGrantWrite + id};
    }
    if (id == clients.EditingBy()) {
        const bool withdraw = prompts.AskYesNo(kQuestionCaption, kRemoveEditorsWriteText);
        // Replies are handled while the question is open: the list may have been cleared.
        row = clients.RowOfExactId(id);
        // The client has left the list, so neither answer has a row to act on.
        if (row < 0) return {};
        if (!withdraw) {
            // On No the record is set back to granted and no command is sent.
            clients.SetCanWrite(row, true);
            return {};
        }
    }
    // The row was looked up again after a question, and the ID was taken before it, so record and
    // command mean the same client.
    clients.SetCanWrite(row, false);
    return {admin::kRevokeWrite + id};
}

QStringList ConfigCommands(ClientListModel& clients, int row, bool checked) {
    clients.SetCanConfig(row, checked);
    return {QString::fromLatin1(checked ? admin::kGrantConfig : admin::kRevokeConfig) +
            IdOf(clients, row)};
}

// The selected rows from the last to the first.
QList<int> LastFirst(QList<int> rows) {
    // Sorting comes first because std::unique removes only neighbouring duplicates: 2, 5, 2, 0
    // becomes 5, 2, 2, 0 and then 5, 2, 0.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The IDs of every client from the last row to the first, taken before any question is asked.
QStringList IdsLastFirst(const ClientListModel& clients) {
    QStringList ids;
    for (int row = clients.rowCount() - 1; row >= 0; --row) ids << IdOf(clients, row);
    return ids;
}

}  // namespace

QString HeaderCheckCommand(int columnType, bool checked) {
    // Any type other than the write column is taken as the configuration column.
    return QString::fromLatin1(columnType == ClientListModel::kWriteColumn
                                   ? admin::kSetDefaultWrite
                                   : admin::kSetDefaultConfig) +
           Flag(checked);
}

QStringList CheckBoxCommands(ClientListModel& clients, int row, int columnType, bool checked,
                             UserPrompts& prompts) {
    if (clients.Client(row).Blocked) return {};
    if (columnType == ClientListModel::kWriteColumn)
        return WriteCommands(clients, row, checked, prompts);
    if (columnType == ClientListModel::kConfigColumn) return ConfigCommands(clients, row, checked);
    return {};
}

QStringList ApplyWriteToAll(ClientListModel& clients, bool checked, UserPrompts& prompts) {
    QStringList commands;
    // Each ID is looked up afresh, since a question for an earlier client may have let rows move
    // or vanish; IDs no longer listed are skipped.
    for (const QString& id : IdsLastFirst(clients))
        if (const int row = clients.RowOfExactId(id); row >= 0)
            commands += WriteCommands(clients, row, checked, prompts);
    return commands;
}

QStringList ApplyConfigToAll(ClientListModel& clients, bool checked) {
    QStringList commands;
    // No question interrupts this loop, so plain row numbers stay valid.
    for (int row = clients.rowCount() - 1; row >= 0; --row)
        commands += ConfigCommands(clients, row, checked);
    return commands;
}

QStringList BlockCommands(const ClientListModel& clients, QList<int> selectedRows,
                          UserPrompts& prompts) {
    // The candidates are read before the question: replies handled while it is open may
    // change the list.
    QList<std::pair<QString, bool>> candidates;  // ID, connected
    for (int row : LastFirst(std::move(selectedRows)))
        if (!clients.Client(row).Blocked)
            candidates.append({IdOf(clients, row), clients.Client(row).Connected});
    const bool anyConnected = std::any_of(candidates.begin(), candidates.end(),
                                          [](const auto& candidate) { return candidate.second; });
    // The question is skipped when no candidate is connected.
    const bool blockConnected =
        anyConnected && prompts.AskYesNo(kQuestionCaption, kBlockConnectedText);
    QStringList commands;
    // With A connected and B not, No blocks only B, and Yes blocks both.
    for (const auto& [id, connected] : candidates)
        if (!connected || blockConnected) commands << admin::kBlock + id;
    return commands;
}

QStringList UnblockCommands(const ClientListModel& clients, QList<int> selectedRows) {
    QStringList commands;
    // Rows not blocked are passed over, so a mixed selection is fine.
    for (int row : LastFirst(std::move(selectedRows)))
        if (clients.Client(row).Blocked)
            commands << admin::kBlock + IdOf(clients, row) + QStringLiteral(";0");
    return commands;
}

bool CanBlock(const ClientListModel& clients, const QList<int>& selectedRows) {
    // An empty selection gives false here and in CanUnblock, while a mixed one gives true in both.
    return std::any_of(selectedRows.begin(), selectedRows.end(),
                       [&](int row) { return !clients.Client(row).Blocked; });
}

bool CanUnblock(const ClientListModel& clients, const QList<int>& selectedRows) {
    return std::any_of(selectedRows.begin(), selectedRows.end(),
                       [&](int row) { return clients.Client(row).Blocked; });
}

}  // namespace vnt::manager
