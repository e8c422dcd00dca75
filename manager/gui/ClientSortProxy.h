// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The client list as the Monitor page's table shows it: sorted by any column, blank cells last
// in either direction, time saved by its seconds and other texts in natural order (so "10.0.0.9"
// comes before "10.0.0.10"); rows of disconnected clients in the palette's disabled text
// colour. A click on a check box does not change the record here: it is passed on as
// checkToggled, so the page can run the rules for blocked clients and the editing client.
#include <QSortFilterProxyModel>

#include "manager/core/ClientListModel.h"

namespace vnt::manager {

class ClientSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    explicit ClientSortProxy(ClientListModel& clients, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  signals:
    // The administrator ticked (checked) or unticked the box of a client's row (in the client
    // list's numbering) in the write or configuration column.
    void checkToggled(int clientRow, int columnType, bool checked);

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    bool TextLessThan(const QString& left, const QString& right) const;

    ClientListModel& clients_;
};

}  // namespace vnt::manager
