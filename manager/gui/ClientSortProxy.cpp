// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/ClientSortProxy.h"

#include <QGuiApplication>
#include <QPalette>

#include "manager/core/NaturalOrder.h"
#include "manager/core/UsageTotals.h"

namespace vnt::manager {

// Sits between the client list and its table, changing how rows are ordered and coloured while the
// records stay in the source model, which it refers to but does not own. Sorting calls lessThan,
// which compares seconds or hands the texts to TextLessThan. Ticks leave through setData as a
// signal, with the row mapped back to the source.
ClientSortProxy::ClientSortProxy(ClientListModel& clients, QObject* parent)
    : QSortFilterProxyModel(parent), clients_(clients) {
    setSourceModel(&clients_);
}

QVariant ClientSortProxy::data(const QModelIndex& index, int role) const {
    // Asking the index for kConnectedRole comes back into this method, but with another role, so
    // it ends in the base class.
    if (role == Qt::ForegroundRole && index.isValid() &&
        !index.data(ClientListModel::kConnectedRole).toBool())
        return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    return QSortFilterProxyModel::data(index, role);
}

bool ClientSortProxy::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int column = index.column();
    if (role != Qt::CheckStateRole || !index.isValid() ||
        (column != ClientListModel::kWriteColumn && column != ClientListModel::kConfigColumn))
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    emit checkToggled(mapToSource(index).row(), column, checked);
    return true;
}

bool ClientSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // Qt passes source indexes here, so their rows number the client list directly.
    if (left.column() == ClientListModel::kTimeSavedColumn)
        return SecondsSaved(clients_.Client(left.row())) <
               SecondsSaved(clients_.Client(right.row()));
    return TextLessThan(left.data().toString(), right.data().toString());
}

bool ClientSortProxy::TextLessThan(const QString& left, const QString& right) const {
    // A descending sort reverses this order; blank cells stay last by swapping sides there.
    const bool descending = sortOrder() == Qt::DescendingOrder;
    if (left.isEmpty() != right.isEmpty()) return left.isEmpty() == descending;
    return NaturalCompare(left, right) < 0;
}

}  // namespace vnt::manager
