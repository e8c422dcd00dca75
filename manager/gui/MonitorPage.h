// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Monitor page: the Information group, the table of the server's clients with their rights
// and statistics, the totals of the statistics and, with "-block", Block and Unblock. Every
// change of a right, a block or the statistics switch is sent to the server at once. The
// columns can be moved, resized, sorted and (some) hidden; the window keeps their layout in
// its settings. The window's UpdateControls drives the setters; the page emits edited() when
// the administrator changed something that UpdateControls reflects.
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

#include "manager/core/ClientColumns.h"
#include "manager/core/ManagerSession.h"
#include "manager/core/StatusLine.h"
#include "manager/core/UserPrompts.h"

class LanguageModule;

namespace vnt::manager {

class ClientHeaderView;
class ClientSortProxy;
class ColumnMenu;
class InformationGroup;

class MonitorPage : public QWidget {
    Q_OBJECT
  public:
    MonitorPage(ManagerSession& session, UserPrompts& prompts, const LanguageModule& language,
                QWidget* parent = nullptr);

    // sortColumn is a position in the layout's order; one that is not sortable sorts nothing.
    void SetColumns(const ClientColumns::Layout& layout, int sortColumn, bool ascending);
    ClientColumns::Layout Columns() const { return layout_; }
    // The position of the sorted column; -1 when the list is not sorted.
    int SortColumn() const;
    bool SortAscending() const { return ascending_; }
    void SetBlockingOffered(bool on);
    void ShowInformation(const StatusLine& connection, const StatusLine& tcp,
                         const StatusLine& clientCount, const StatusLine& fileStatus,
                         bool connected);
    void SetApplyButtonsEnabled(bool on);
    void SetTotalsVisible(bool on);
    void UpdateBlockButtons();
    void RetranslateTexts();

  signals:
    void edited();

  private:
    QWidget* MakeTable();
    QWidget* MakeActionButtons();
    void ConnectModel();
    void ApplyLayout();
    void ApplySort();
    QList<int> SelectedClientRows() const;
    void ShowTotals();
    void ToggleColumn(int columnType);
    void HideStatistics(bool statisticsOn);
    void ColumnMoved(int logicalIndex, int from, int to);
    void ColumnResized(int logicalIndex, int oldWidth, int newWidth);
    void SortRequested(int logicalIndex, Qt::SortOrder order);
    void HeaderCheckClicked(int columnType, bool checked);
    void ApplyToAll(int columnType);
    void RowCheckToggled(int clientRow, int columnType, bool checked);
    void Block();
    void Unblock();

    ManagerSession& session_;
    UserPrompts& prompts_;
    const LanguageModule& language_;
    InformationGroup* information_;
    QTableView* table_;
    ClientHeaderView* header_;
    ClientSortProxy* proxy_;
    ColumnMenu* menu_;
    QLabel* totals_;
    QPushButton* block_;
    QPushButton* unblock_;
    ClientColumns::Layout layout_;
    int sortType_ = -1;
    bool ascending_ = true;
    bool applying_ = false;  // the page itself moves and sizes the sections
};

}  // namespace vnt::manager
