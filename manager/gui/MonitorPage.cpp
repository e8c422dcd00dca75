// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/MonitorPage.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "manager/core/ClientCommands.h"
#include "manager/core/ColumnLayout.h"
#include "manager/core/LanguageModule.h"
#include "manager/core/TextFormat.h"
#include "manager/core/TextIds.h"
#include "manager/core/UsageTotals.h"
#include "manager/gui/ClientHeaderView.h"
#include "manager/gui/ClientSortProxy.h"
#include "manager/gui/ColumnMenu.h"
#include "manager/gui/InformationGroup.h"
#include "manager/gui/MiddleElidingDelegate.h"

namespace vnt::manager {
namespace {

// Shows the session's clients in a sorted table and turns clicks on it into commands for the
// server. A header section's logical index is its column type, while layout_ keeps the order,
// widths and visibility of the columns by position. What the user moves, resizes or toggles
// changes layout_, and ApplyLayout writes layout_ back to the header with applying_ set, so that
// the header's own signals are not taken for the user's. Rows shown are the proxy's and must be
// mapped to the client model before commands are made from them.
QHeaderView::ResizeMode ResizeModeOf(int columnType) {
    if (ClientColumns::IsCheckColumn(columnType)) return QHeaderView::Fixed;
    if (columnType == ClientColumns::ComputerName) return QHeaderView::Stretch;
    return QHeaderView::Interactive;
}

Qt::SortOrder OrderOf(bool ascending) {
    return ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
}

// The button starts hidden and disabled. Two separate paths change that: SetBlockingOffered shows
// it, and UpdateBlockButtons enables it when the selection allows.
QPushButton* MakeButton(const char* caption, const char* name, int tag, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("tag", tag);
    button->setEnabled(false);
    button->hide();
    return button;
}

}  // namespace

// The order of the steps matters. ConnectModel needs the table's selection model from MakeTable,
// ApplyLayout and ApplySort need the header and the proxy, and RetranslateTexts comes last because
// it writes to the menu, the header and the totals.
MonitorPage::MonitorPage(ManagerSession& session, UserPrompts& prompts,
                         const LanguageModule& language, QWidget* parent)
    : QWidget(parent), session_(session), prompts_(prompts), language_(language) {
    setObjectName(QStringLiteral("monitorPage"));
    // The lambda keeps a reference to the language module, not a copy, so the module has to live
    // as long as the client model may ask for texts.
    session_.Clients().SetTextSource([&language](int text) { return language.TranslateStr(text); });
    auto* column = new QVBoxLayout(this);
    information_ = new InformationGroup(this);
    column->addWidget(information_);
    column->addWidget(MakeTable(), 1);
    totals_ = new QLabel(this);
    totals_->setObjectName(QStringLiteral("totalsLabel"));
    totals_->setAlignment(Qt::AlignCenter);
    QFont bold = totals_->font();
    bold.setBold(true);
    totals_->setFont(bold);
    totals_->hide();
    column->addWidget(totals_);
    column->addWidget(MakeActionButtons());
    ConnectModel();
    ApplyLayout();
    ApplySort();
    RetranslateTexts();
}

// Builds the table, its header, proxy and column menu, and connects their signals. Widths and
// order are left to ApplyLayout.
QWidget* MonitorPage::MakeTable() {
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("clientsTable"));
    header_ = new ClientHeaderView(table_);
    header_->setObjectName(QStringLiteral("clientsHeader"));
    table_->setHorizontalHeader(header_);
    // A header too narrow for its text shows where it was cut.
    header_->setTextElideMode(Qt::ElideRight);
    proxy_ = new ClientSortProxy(session_.Clients(), this);
    // Setting the model also gives the view a new selection model. ConnectModel connects to that
    // one, so a later setModel would leave the connection on the old selection model.
    table_->setModel(proxy_);
    // The view switches the arrow off while it does not sort by itself; the proxy sorts here.
    header_->setSortIndicatorShown(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    // The delegate is set for the logical column, so it stays with the computer name when the user
    // moves that column.
    table_->setItemDelegateForColumn(ClientColumns::ComputerName,
                                     new MiddleElidingDelegate(table_));
    // Tab moves on to the next control; the arrow keys move within the grid.
    table_->setTabKeyNavigation(false);
    // The computer name column takes the rest of the width, but never less than the check
    // columns' width (the header's minimum holds for every column): a table wider than its place
    // scrolls instead.
    header_->setMinimumSectionSize(ClientColumns::DefaultWidth[ClientColumns::Write]);
    table_->verticalHeader()->hide();
    menu_ = new ColumnMenu(this);
    header_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        // The menu is prepared anew at each opening, because the layout and the connection may
        // have changed since the last one.
        menu_->Prepare(layout_, session_.IsConnected());
        menu_->popup(header_->mapToGlobal(point));
    });
    connect(menu_, &ColumnMenu::toggleRequested, this, &MonitorPage::ToggleColumn);
    connect(header_, &QHeaderView::sectionMoved, this, &MonitorPage::ColumnMoved);
    connect(header_, &QHeaderView::sectionResized, this, &MonitorPage::ColumnResized);
    connect(header_, &QHeaderView::sortIndicatorChanged, this, &MonitorPage::SortRequested);
    connect(header_, &ClientHeaderView::checkBoxClicked, this, &MonitorPage::HeaderCheckClicked);
    connect(header_, &ClientHeaderView::applyClicked, this, &MonitorPage::ApplyToAll);
    // Scrolling sideways shifts the sections, so the buttons in the header have to be placed
    // again.
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, header_,
            &ClientHeaderView::PlaceButtons);
    connect(proxy_, &ClientSortProxy::checkToggled, this, &MonitorPage::RowCheckToggled);
    return table_;
}

QWidget* MonitorPage::MakeActionButtons() {
    auto* row = new QWidget(this);
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    block_ = MakeButton("Block", "blockButton", Tag::BlockButton, row);
    unblock_ = MakeButton("Unblock", "unblockButton", Tag::UnblockButton, row);
    buttons->addWidget(block_);
    buttons->addWidget(unblock_);
    buttons->addStretch(1);
    connect(block_, &QPushButton::clicked, this, &MonitorPage::Block);
    connect(unblock_, &QPushButton::clicked, this, &MonitorPage::Unblock);
    return row;
}

// Client data feeds both the totals and the Block and Unblock buttons, so one refresh serves the
// three model signals. A change of selection leaves the totals as they are and updates the two
// buttons alone.
void MonitorPage::ConnectModel() {
    ClientListModel& clients = session_.Clients();
    auto refresh = [this] {
        ShowTotals();
        UpdateBlockButtons();
    };
    connect(&clients, &QAbstractItemModel::dataChanged, this, refresh);
    connect(&clients, &QAbstractItemModel::rowsInserted, this, refresh);
    connect(&clients, &QAbstractItemModel::modelReset, this, refresh);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MonitorPage::UpdateBlockButtons);
    connect(&session_.Replies(), &ReplyProcessor::DoStatsChanged, this,
            &MonitorPage::HideStatistics);
}

// Takes a sort position but stores the column type found there, so the sort stays with its column
// when columns are moved later. With sortColumn 2 the type is layout_.typeAt[2]; a position
// outside the layout, such as -1, or a column that cannot be sorted gives sortType_ -1.
void MonitorPage::SetColumns(const ClientColumns::Layout& layout, int sortColumn, bool ascending) {
    layout_ = ClientColumns::Repaired(layout);
    const bool known = sortColumn >= 0 && sortColumn < ClientColumns::Count;
    // The range is checked before the cast to size_t, since a negative position would become a
    // huge index.
    const int type = known ? layout_.typeAt[static_cast<size_t>(sortColumn)] : -1;
    sortType_ = ClientColumns::IsSortable(type) ? type : -1;
    ascending_ = ascending;
    ApplyLayout();
    ApplySort();
}

// Turns the stored type back into its present position, so the result follows a column that was
// moved since SetColumns.
int MonitorPage::SortColumn() const {
    return sortType_ < 0 ? -1 : ClientColumns::PositionOf(layout_, sortType_);
}

void MonitorPage::ApplyLayout() {
    // The header emits sectionMoved and sectionResized during the calls below. Without this flag
    // ColumnMoved would change layout_ while the loop is still reading it.
    applying_ = true;
    // Fills the positions from left to right, so a section already placed is not shifted again:
    // each later one comes from its right. If the header shows A B C and the layout wants C A B,
    // the first step moves C from 2 to 0, which gives C A B, and the other two steps move nothing.
    for (int position = 0; position < ClientColumns::Count; ++position)
        header_->moveSection(header_->visualIndex(layout_.typeAt[position]), position);
    for (int type = 0; type < ClientColumns::Count; ++type) {
        const bool shown = ClientColumns::IsShown(layout_, type);
        header_->setSectionHidden(type, !shown);
        header_->setSectionResizeMode(type, ResizeModeOf(type));
        // A stretching section gets its width from the header, so a stored width would have no
        // effect on it.
        if (shown && ResizeModeOf(type) != QHeaderView::Stretch)
            header_->resizeSection(type, ClientColumns::ShownWidth(layout_, type));
    }
    // Without the computer name column the last one takes the rest of the width.
    header_->setStretchLastSection(!ClientColumns::IsShown(layout_, ClientColumns::ComputerName));
    applying_ = false;
    // Placed last, when order, visibility and widths are final.
    header_->PlaceButtons();
}

void MonitorPage::ApplySort() {
    // setSortIndicator emits sortIndicatorChanged, which would lead through SortRequested back
    // into the sorting while the page itself is setting it.
    const QSignalBlocker blocker(header_);
    header_->setSortIndicator(sortType_, OrderOf(ascending_));
    proxy_->sort(sortType_, OrderOf(ascending_));
}

void MonitorPage::SetBlockingOffered(bool on) {
    block_->setVisible(on);
    unblock_->setVisible(on);
}

void MonitorPage::ShowInformation(const StatusLine& connection, const StatusLine& tcp,
                                  const StatusLine& clientCount, const StatusLine& fileStatus,
                                  bool connected) {
    information_->Show(connection, tcp, clientCount, fileStatus, connected);
}

void MonitorPage::SetApplyButtonsEnabled(bool on) {
    header_->SetApplyButtonsEnabled(on);
}

// ShowTotals keeps the text current while the label is hidden, so showing it needs no refresh.
void MonitorPage::SetTotalsVisible(bool on) {
    totals_->setVisible(on);
}

// Runs after changes of the selection and of the client data, because a client's new state can
// allow or forbid the command for the same selection.
void MonitorPage::UpdateBlockButtons() {
    const QList<int> rows = SelectedClientRows();
    block_->setEnabled(CanBlock(session_.Clients(), rows));
    unblock_->setEnabled(CanUnblock(session_.Clients(), rows));
}

void MonitorPage::RetranslateTexts() {
    // Setting the source again makes the views fetch the header and status texts anew.
    session_.Clients().SetTextSource(
        [&language = language_](int text) { return language.TranslateStr(text); });
    menu_->Retranslate(language_);
    header_->SetApplyCaption(
        language_.GetCaption(TextId::ApplyToAllButton, header_->ApplyButton(0).text()));
    header_->SetHints(language_.TranslateStr(TextId::WriteHeaderHint),
                      language_.TranslateStr(TextId::ConfigHeaderHint));
    ShowTotals();
}

// Returns row numbers of the client model, ascending and without duplicates; the proxy's rows
// differ from them as soon as the table is sorted.
QList<int> MonitorPage::SelectedClientRows() const {
    QList<int> rows;
    // There is one index for each selected cell, so a row turns up once per visible column.
    for (const QModelIndex& index : table_->selectionModel()->selectedIndexes())
        rows << proxy_->mapToSource(index).row();
    std::sort(rows.begin(), rows.end());
    // std::unique drops equal neighbours only, which is why the rows are sorted first: 3, 1, 3, 1
    // becomes 1, 1, 3, 3 and then 1, 3.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The sums run over the whole client list, whatever is selected in the table.
void MonitorPage::ShowTotals() {
    const std::vector<ClientRecord>& clients = session_.Clients().Clients();
    totals_->setText(FormatText(language_.TranslateStr(TextId::StatisticsTotals),
                                {SumTimeSaved(clients), SumMoneySaved(clients)}));
}

// Statistics columns can be switched only while connected, because the change is also sent on
// through the session's replies object. That call comes after the toggle, so it reports whether
// statistics are shown in the new layout.
void MonitorPage::ToggleColumn(int columnType) {
    const bool statistics = ClientColumns::IsStatistics(columnType);
    if (!ClientColumns::IsSwitchable(columnType) || (statistics && !session_.IsConnected())) return;
    ClientColumns::ToggleColumn(layout_, columnType);
    ApplyLayout();
    if (statistics) session_.Replies().SetDoStats(ClientColumns::StatisticsShown(layout_));
    emit edited();
}

// Follows the statistics switch when it goes off. When it goes on, the layout stays as it is,
// since the switch does not say which of the columns to show.
void MonitorPage::HideStatistics(bool statisticsOn) {
    if (statisticsOn) return;
    ClientColumns::HideStatistics(layout_);
    ApplyLayout();
}

// from and to are visual positions, the same order in which layout_ keeps its columns, so the
// logical index is not needed.
void MonitorPage::ColumnMoved(int /*logicalIndex*/, int from, int to) {
    if (!applying_) ClientColumns::MoveColumn(layout_, from, to);
}

void MonitorPage::ColumnResized(int logicalIndex, int /*oldWidth*/, int newWidth) {
    // Hiding a section is reported as a resize to 0, and a stretching section changes with the
    // window; neither is a width the user chose, so neither goes into layout_.
    if (applying_ || header_->isSectionHidden(logicalIndex) ||
        ResizeModeOf(logicalIndex) == QHeaderView::Stretch)
        return;
    // The layout may settle on another width than the one dragged. If 12 is asked for and 20 comes
    // back, the section is set to 20, with applying_ on so that this correction is not handled as
    // a new resize.
    const int width = ClientColumns::ResizeColumn(layout_, logicalIndex, newWidth);
    if (width == newWidth) return;
    applying_ = true;
    header_->resizeSection(logicalIndex, width);
    applying_ = false;
}

// The header has already moved its arrow when this is called. For a column that cannot be sorted,
// ApplySort therefore puts the arrow back to the sort still in force.
void MonitorPage::SortRequested(int logicalIndex, Qt::SortOrder order) {
    if (!ClientColumns::IsSortable(logicalIndex)) return ApplySort();  // the old sort stays
    sortType_ = logicalIndex;
    ascending_ = order == Qt::AscendingOrder;
    proxy_->sort(sortType_, order);
}

// Sets the default in the client model, where ApplyToAll reads it later, and then sends the
// matching command.
void MonitorPage::HeaderCheckClicked(int columnType, bool checked) {
    ClientListModel& clients = session_.Clients();
    if (columnType == ClientListModel::kWriteColumn)
        clients.SetDefWrite(checked);
    else
        clients.SetDefConfig(checked);
    session_.SendCommand(HeaderCheckCommand(columnType, checked));
}

// Applies the header's present default to the clients. The write variant also gets the prompts, so
// it can ask the user; the config variant cannot.
void MonitorPage::ApplyToAll(int columnType) {
    ClientListModel& clients = session_.Clients();
    session_.SendCommands(columnType == ClientListModel::kWriteColumn
                              ? ApplyWriteToAll(clients, clients.DefWrite(), prompts_)
                              : ApplyConfigToAll(clients, clients.DefConfig()));
    // The click may have left the focus on the button in the header; the table gets it back for
    // the keyboard.
    table_->setFocus();
}

// The row is passed on without mapping, so it has to be a row of the client model and not one of
// the sorted view.
void MonitorPage::RowCheckToggled(int clientRow, int columnType, bool checked) {
    session_.SendCommands(
        CheckBoxCommands(session_.Clients(), clientRow, columnType, checked, prompts_));
}

// The selection is read at the click, not remembered from the last UpdateBlockButtons. Blocking
// gets the prompts and can ask first; Unblock sends its commands without them.
void MonitorPage::Block() {
    session_.SendCommands(BlockCommands(session_.Clients(), SelectedClientRows(), prompts_));
}

void MonitorPage::Unblock() {
    session_.SendCommands(UnblockCommands(session_.Clients(), SelectedClientRows()));
}

}  // namespace vnt::manager
