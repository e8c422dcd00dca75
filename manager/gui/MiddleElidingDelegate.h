// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws a cell too narrow for its text with "…" in the middle instead of at the end: a client ID
// ("BUERO\PC-EMPFANG\anna") keeps its workgroup and its user where its computer name is cut.
#include <QStyledItemDelegate>

namespace vnt::manager {

class MiddleElidingDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
    }
};

}  // namespace vnt::manager
