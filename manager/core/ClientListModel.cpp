// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/ClientListModel.h"

#include <algorithm>
#include <array>

#include "manager/core/UsageTotals.h"

namespace vnt::manager {
namespace {

// Header text number of each column type (0: the column has no header text).
constexpr std::array<int, ClientListModel::kColumnCount> kHeaderTexts = {21, 23, 24, 25, 0,
                                                                         27, 30, 31, 32, 33};
constexpr int kBlockedText = 43, kEditingText = 42, kConnectedText = 40, kGoneText = 41;
constexpr int kCurrentFileText = 44, kOutdatedFileText = 45;

// Makes the keys of rowOfFoldedId_. Only the bytes A to Z change, so "Desk-01" and "DESK-01" share
// a key, while non-ASCII letters that differ in case still make different clients.
std::string Folded(const std::string& id) {
    std::string folded = id;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// Whether the client counts as connected in the Information group.
int Counted(const ClientRecord& client) {
    // A number rather than a bool, so that subtracting two results gives the change of the count:
    // a connected client that becomes blocked gives 0 - 1 = -1.
    return client.Connected && !client.Blocked ? 1 : 0;
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

ClientListModel::ClientListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ClientListModel::rowCount(const QModelIndex& parent) const {
    // The model is a flat table, so a valid parent has no children. Rows that wait for the end of
    // a batch are left out, because the views have not been told of them yet.
    return parent.isValid() ? 0 : shownRows_;
}

int ClientListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ClientListModel::data(const QModelIndex& index, int role) const {
    // The limit is shownRows_, not the size of rows_: during a batch rows_ can already hold
    // records that no view may ask for.
    if (!index.isValid() || index.row() >= shownRows_) return {};
    const ClientRecord& client = Client(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return DisplayText(client, index.row(), index.column());
        case Qt::ToolTipRole: {
            // A cell too narrow for its text ends in "..."; pointing at it shows the whole.
            const QVariant text = DisplayText(client, index.row(), index.column());
            // An invalid QVariant instead of an empty string means there is no tooltip to show.
            return text.toString().isEmpty() ? QVariant() : text;
        }
        case Qt::CheckStateRole:
            if (index.column() == kWriteColumn)
                return client.CanWrite ? Qt::Checked : Qt::Unchecked;
            if (index.column() == kConfigColumn)
                return client.CanConfig ? Qt::Checked : Qt::Unchecked;
            return {};
        case kConnectedRole:
            return client.Connected;
        case kBlockedRole:
            return client.Blocked;
        case kClientIdRole:
            return Text(client.ID);
        default:
            return {};
    }
}

QVariant ClientListModel::DisplayText(const ClientRecord& client, int row, int column) const {
    switch (column) {
        case kIpColumn:
            return Text(client.IP);
        case kComputerColumn:
            return Text(client.ID);
        case kVersionColumn:
            return Text(client.Version);
        case kTimeSavedColumn:
            return FormatDuration(SecondsSaved(client));
        case kMoneySavedColumn:
            return Text(client.MoneySaved);
        case kStatusColumn:
            // The status depends on editingBy_ as well as on the record, which is why the row
            // number is passed along with the client.
            return texts_ ? texts_(ClientStatusText(row)) : QString();
        case kFileColumn: {
            const int text = FileStateText(row);
            return text && texts_ ? texts_(text) : QString();
        }
        default:
            return {};
    }
}

QVariant ClientListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole)
        return kHeaderTexts[section] && texts_ ? texts_(kHeaderTexts[section]) : QString();
    if (role == Qt::CheckStateRole && section == kWriteColumn)
        return defWrite_ ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::CheckStateRole && section == kConfigColumn)
        return defConfig_ ? Qt::Checked : Qt::Unchecked;
    return {};
}

Qt::ItemFlags ClientListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The flag only makes the boxes checkable. setData is not overridden, so the records change
    // through SetCanWrite and SetCanConfig.
    if (index.column() == kWriteColumn || index.column() == kConfigColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void ClientListModel::SetTextSource(TextSource texts) {
    texts_ = std::move(texts);
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
    // Status and file are the only cells whose text comes from texts_, and their column numbers
    // are adjacent, so one range covers both. Without shown rows there is no valid last index to
    // report.
    if (shownRows_ > 0)
        emit dataChanged(index(0, kStatusColumn), index(shownRows_ - 1, kFileColumn),
                         {Qt::DisplayRole});
}

int ClientListModel::AddOrUpdateClient(const ClientRecord& record) {
    const std::string key = Folded(record.ID);
    auto known = rowOfFoldedId_.find(key);
    if (known == rowOfFoldedId_.end()) {
        // The size before push_back is the index the new record gets. Rows are never removed
        // singly or reordered, so the stored numbers hold until ClearClients empties both
        // containers.
        rowOfFoldedId_.emplace(key, static_cast<int>(rows_.size()));
        rows_.push_back(record);
        if (batchDepth_ == 0) Flush();
        connectedCount_ += Counted(record);
        return Counted(record);
    }
    ClientRecord& client = rows_[static_cast<size_t>(known->second)];
    // Must be taken before the record is overwritten, since it compares the old state with the new
    // one.
    const int change = Counted(record) - Counted(client);
    std::string id = std::move(client.ID);  // the row keeps the spelling it was first shown with
    const std::optional<bool> latestFile = client.HasLatestFile;
    client = record;
    client.ID = std::move(id);
    // Only a record that says nothing falls back to the earlier answer; an explicit false replaces
    // an earlier true.
    if (!client.HasLatestFile) client.HasLatestFile = latestFile;
    MarkChanged(known->second);
    connectedCount_ += change;
    return change;
}

void ClientListModel::SetClientDisconnected(const QString& id) {
    const int row = RowOfExactId(id);
    if (row < 0) return;
    ClientRecord& client = rows_[static_cast<size_t>(row)];
    // Subtracts 1 only if the client was counted, so a repeated notice or one for a blocked client
    // leaves the count alone. It has to come before Connected is cleared, or it would subtract 0.
    connectedCount_ -= Counted(client);
    client.Connected = false;
    MarkChanged(row);
}

void ClientListModel::SetFileFreshness(const QString& id, bool current) {
    const int row = RowOfId(id);
    if (row < 0) return;
    rows_[static_cast<size_t>(row)].HasLatestFile = current;
    MarkChanged(row);
}

void ClientListModel::UpdateClientStats(const QString& id, const QString& timeSaved,
                                        const QString& moneySaved) {
    const int row = RowOfId(id);
    if (row < 0) return;
    ClientRecord& client = rows_[static_cast<size_t>(row)];
    client.TimeSaved = timeSaved.toStdString();
    client.MoneySaved = moneySaved.toStdString();
    MarkChanged(row);
}

bool ClientListModel::SetEditingBy(const QString& id) {
    if (id == editingBy_) return false;
    // The old holder has to be looked up before editingBy_ is replaced. The rows are marked only
    // afterwards, because outside a batch MarkChanged notifies the views at once and they must
    // then read the new status.
    const int oldHolder = RowOfExactId(editingBy_);
    editingBy_ = id;
    if (oldHolder >= 0) MarkChanged(oldHolder);
    if (int newHolder = RowOfExactId(id); newHolder >= 0) MarkChanged(newHolder);
    return true;
}

void ClientListModel::SetDefWrite(bool on) {
    if (on == defWrite_) return;
    defWrite_ = on;
    emit headerDataChanged(Qt::Horizontal, kWriteColumn, kWriteColumn);
}

void ClientListModel::SetDefConfig(bool on) {
    if (on == defConfig_) return;
    defConfig_ = on;
    emit headerDataChanged(Qt::Horizontal, kConfigColumn, kConfigColumn);
}

void ClientListModel::ClearClients() {
    // Records, index, count and pending range are dropped together between the reset signals, so
    // no row number outlives its row. The edit lock holder, the default check boxes and the batch
    // depth stay as they are.
    beginResetModel();
    rows_.clear();
    rowOfFoldedId_.clear();
    connectedCount_ = 0;
    shownRows_ = 0;
    firstChanged_ = lastChanged_ = -1;
    endResetModel();
}

void ClientListModel::SetCanWrite(int row, bool on) {
    // The row is not checked here: it must be an index into rows_, such as a result of RowOfId
    // that is not -1.
    rows_[static_cast<size_t>(row)].CanWrite = on;
    MarkChanged(row);
}

void ClientListModel::SetCanConfig(int row, bool on) {
    rows_[static_cast<size_t>(row)].CanConfig = on;
    MarkChanged(row);
}

int ClientListModel::RowOfExactId(const QString& id) const {
    const std::string text = id.toStdString();
    // Looks the row up by folded ID, then compares the spelling the row keeps. With a row "Desk1",
    // asking for "desk1" gives -1 here but the row in RowOfId.
    const int row = RowOfId(id);
    return row >= 0 && rows_[static_cast<size_t>(row)].ID == text ? row : -1;
}

int ClientListModel::RowOfId(const QString& id) const {
    auto known = rowOfFoldedId_.find(Folded(id.toStdString()));
    return known == rowOfFoldedId_.end() ? -1 : known->second;
}

int ClientListModel::ClientStatusText(int row) const {
    const ClientRecord& client = Client(row);
    // The order decides: a blocked client reads as blocked even when it is gone, and a client that
    // is gone never reads as editing, even if it still holds the lock.
    if (client.Blocked) return kBlockedText;
    if (!client.Connected) return kGoneText;
    return Text(client.ID) == editingBy_ ? kEditingText : kConnectedText;
}

int ClientListModel::FileStateText(int row) const {
    const std::optional<bool>& current = Client(row).HasLatestFile;
    if (!current) return 0;
    return *current ? kCurrentFileText : kOutdatedFileText;
}

void ClientListModel::BeginBatch() {
    ++batchDepth_;
}

void ClientListModel::EndBatch() {
    // Only the end that brings the depth from 1 to 0 flushes, so nested batches report once. An
    // EndBatch without a BeginBatch does nothing and cannot make the depth negative.
    if (batchDepth_ > 0 && --batchDepth_ == 0) Flush();
}

void ClientListModel::Flush() {
    if (firstChanged_ >= 0) {
        // The range is reset before the signal goes out, so a change made by a receiver starts a
        // new range instead of being lost. Changes go first, while the range still refers only to
        // rows the views know.
        const int first = std::exchange(firstChanged_, -1);
        const int last = std::exchange(lastChanged_, -1);
        emit dataChanged(index(first, 0), index(last, kColumnCount - 1));
    }
    const int total = static_cast<int>(rows_.size());
    if (total > shownRows_) {
        // The new rows were appended to rows_ earlier; here they are announced as one block. With
        // 3 shown and 5 held, rows 3 to 4 are inserted. shownRows_ must grow between the two
        // calls, because rowCount reports it.
        beginInsertRows({}, shownRows_, total - 1);
        shownRows_ = total;
        endInsertRows();
    }
}

void ClientListModel::MarkChanged(int row) {
    if (row >= shownRows_) return;  // the views learn of it when it is inserted
    // One range covers all changes, with -1 for none: changing rows 7 and 2 in a batch gives 2 to
    // 7, so the rows between are refreshed too.
    firstChanged_ = firstChanged_ < 0 ? row : std::min(firstChanged_, row);
    lastChanged_ = std::max(lastChanged_, row);
    if (batchDepth_ == 0) Flush();
}

}  // namespace vnt::manager
