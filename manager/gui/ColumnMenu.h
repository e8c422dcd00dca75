// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu of the client table's header: shows or hides the IP, Version, Time Saved, Money
// Saved and File columns. Its items are captioned like the column headers and ticked while their
// column is shown; the statistics columns can be switched only while connected.
#include <QAction>
#include <QMenu>
#include <array>

#include "manager/core/ClientColumns.h"

class LanguageModule;

namespace vnt::manager {

class ColumnMenu : public QMenu {
    Q_OBJECT
  public:
    explicit ColumnMenu(QWidget* parent = nullptr);

    // Ticks and enables the items for the layout as it is.
    void Prepare(const ClientColumns::Layout& layout, bool connected);
    void Retranslate(const LanguageModule& language);
    // The item of a switchable column type; nullptr for the others.
    QAction* ItemOf(int columnType) const;

  signals:
    void toggleRequested(int columnType);

  private:
    struct Item {
        int columnType;
        int text;
        QAction* action;
    };
    std::array<Item, 5> items_;
};

}  // namespace vnt::manager
