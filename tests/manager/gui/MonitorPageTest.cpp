// SPDX-License-Identifier: GPL-3.0-or-later
// The Monitor page driven through its real widgets, offscreen, with a session over a fake
// transport: what reaches the server, what the table shows, and how the columns behave.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>
#include <memory>

#include "manager/core/ColumnLayout.h"
#include "manager/core/LanguageModule.h"
#include "manager/core/ManagerSession.h"
#include "manager/core/TextIds.h"
#include "manager/gui/ClientHeaderView.h"
#include "manager/gui/ColumnMenu.h"
#include "manager/gui/MonitorPage.h"
#include "tests/manager/core/FakePrompts.h"
#include "tests/manager/core/FakeTransport.h"

using namespace vnt;
using namespace vnt::manager;
using namespace vnt::manager::test;

namespace {

// A "cladd:" record: address, rights, ID, version, statistics and flags.
QString Client(const QString& id, bool connected, bool blocked = false, bool canWrite = true,
               const QString& ip = "10.0.0.7", const QString& timeSaved = "0",
               const QString& moneySaved = "0") {
    return QStringLiteral("cladd:%1;%2;1;%3;;8.1.0;%4;%5;%6;%7;")
        .arg(ip, canWrite ? "1" : "0", id, timeSaved, moneySaved, connected ? "1" : "0",
             blocked ? "1" : "0");
}

}  // namespace

// Each test drives a real page whose session talks to a fake transport. The usual path is Connect,
// then Receive to fill the client list, then a click or a setter on the page, then a look at Sent,
// the model or the header. Rows have two orders: Clients() is the source model in its own order,
// while the table shows a sorting proxy over it, so the helpers map between the two.
class MonitorPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeTransports> transports;
    // The session keeps working with this connection and the page with the session, the prompts
    // and the language, all handed over by reference. That dependency decides the order in init
    // and cleanup.
    std::unique_ptr<AdminConnection> connection;
    std::unique_ptr<FakePrompts> prompts;
    std::unique_ptr<ManagerSession> session;
    std::unique_ptr<LanguageModule> language;
    std::unique_ptr<MonitorPage> page;

    // These lookups go by object name and dereference the result, so a widget renamed in the page
    // has to be renamed here too.
    QTableView& Table() { return *page->findChild<QTableView*>("clientsTable"); }
    ClientHeaderView& Header() { return *page->findChild<ClientHeaderView*>("clientsHeader"); }
    ColumnMenu& Menu() { return *page->findChild<ColumnMenu*>("columnMenu"); }
    QPushButton& Button(const char* name) { return *page->findChild<QPushButton*>(name); }
    ClientListModel& Clients() { return session->Clients(); }

    // Opens the session and plays the server's side of the handshake. It has to run before Receive
    // or Sent, because both work on the transport that ConnectPipe creates.
    void Connect() {
        session->ConnectPipe(".", true);
        transports->Last()->Deliver("VNTPIPE 1 OK");
        QVERIFY(session->IsConnected());
    }
    // Messages from the server, handled at once; what was sent so far is forgotten.
    void Receive(const QStringList& messages) {
        transports->Last()->Deliver(ServerFrames(messages));
        // The replies are worked off here instead of waiting for the event loop, so the model and
        // the header are up to date when Receive returns.
        session->Replies().HandlePending();
        // Forgetting comes last, so commands the session sends while connecting or in answer to
        // these messages do not show up in Sent.
        transports->Last()->written.clear();
    }
    // Commands in the order they were written since the last Receive. The list grows with each
    // action, so later checks in a test repeat the earlier commands.
    QStringList Sent() const { return transports->Last()->written; }
    // One entry per client in source model order, which the sorting of the table does not change.
    QList<bool> WriteRights() {
        QList<bool> rights;
        for (const ClientRecord& client : Clients().Clients()) rights << client.CanWrite;
        return rights;
    }
    // Replaces the selection by the given clients. An empty list leaves nothing selected.
    void SelectClients(const QStringList& ids) {
        Table().clearSelection();
        for (const QString& id : ids) {
            const QModelIndex source = Clients().index(Clients().RowOfId(id), 0);
            // The selection model belongs to the proxy, so a source index has to be mapped first;
            // an index of the wrong model would not select the intended row.
            const QModelIndex shown =
                static_cast<QSortFilterProxyModel*>(Table().model())->mapFromSource(source);
            // Select without Clear adds to what earlier rounds of the loop selected, and Rows
            // widens the single cell to its whole row.
            Table().selectionModel()->select(
                shown, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Finds a client's cell wherever sorting has put it. The column is the column type, which is
    // also the logical index, and not the position on screen.
    QModelIndex ShownIndex(const QString& id, int column) {
        auto* proxy = static_cast<QSortFilterProxyModel*>(Table().model());
        return proxy->mapFromSource(Clients().index(Clients().RowOfId(id), column));
    }
    // Clicks into the middle of the indicator and not the middle of the cell. With an indicator 13
    // pixels wide the point lies 3 + 6 = 9 pixels from the left edge of the cell. visualRect is in
    // viewport coordinates, so the click goes to the viewport.
    void ClickCheckBox(const QModelIndex& index) {
        const QRect cell = Table().visualRect(index);
        const int indicator = Table().style()->pixelMetric(QStyle::PM_IndicatorWidth);
        const QPoint point(cell.left() + 3 + indicator / 2, cell.center().y());
        QTest::mouseClick(Table().viewport(), Qt::LeftButton, {}, point);
    }
    void ClickHeaderBox(int columnType) {
        QTest::mouseClick(Header().viewport(), Qt::LeftButton, {},
                          Header().CheckBoxRect(columnType).center());
    }

  private slots:
    // Qt Test calls this before each test function and again for each data row, so no column
    // layout, selection or sent command carries over from one row to the next.
    void init() {
        transports = std::make_unique<FakeTransports>();
        connection = std::make_unique<AdminConnection>(transports->Factory());
        prompts = std::make_unique<FakePrompts>();
        session = std::make_unique<ManagerSession>(*connection, *prompts, "8.1.0");
        language = std::make_unique<LanguageModule>();
        language->SetSource(VANTOR_LANGUAGE_MODULE);
        language->SelectUserLanguage(LanguageModule::DefaultLanguageId);
        page = std::make_unique<MonitorPage>(*session, *prompts, *language);
        // The tester watches the proxy during the whole test and turns a broken model signal or
        // index into a test failure. The page is its parent and deletes it.
        new QAbstractItemModelTester(
            Table().model(), QAbstractItemModelTester::FailureReportingMode::QtTest, page.get());
        page->resize(900, 500);
        page->show();
        // Clicks, section positions and grabbed images need a laid out window, so the test starts
        // only once the page is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }
    // The page goes first because it refers to the session, the prompts and the language, and the
    // session goes before the connection and prompts it was built on. Destroying one of these
    // earlier would leave a dangling reference behind.
    void cleanup() {
        page.reset();
        session.reset();
        connection.reset();
        transports.reset();
        prompts.reset();
        language.reset();
    }

    void resizedColumnsKeepTheirRules_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("width");
        // A column that can be resized is raised to its lower limit, here from 20 to 70, and
        // otherwise takes the requested width. The two check columns return to 65 from either
        // side, from 20 as well as from 120.
        QTest::newRow("version too narrow") << int(ClientColumns::Version) << 20 << 70;
        QTest::newRow("ip wider") << int(ClientColumns::Ip) << 160 << 160;
        QTest::newRow("write snaps back") << int(ClientColumns::Write) << 20 << 65;
        QTest::newRow("config snaps back") << int(ClientColumns::Config) << 120 << 65;
    }
    void resizedColumnsKeepTheirRules() {
        QFETCH(int, type);
        QFETCH(int, requested);
        QFETCH(int, width);
        // The size is read right after this call, so the header has to correct a width while the
        // resize is handled and not later from the event loop.
        Header().resizeSection(type, requested);
        QCOMPARE(Header().sectionSize(type), width);
        // The corrected width must also be in the layout that gets saved, not only on screen.
        const ClientColumns::Layout kept = page->Columns();
        QCOMPARE(ClientColumns::ShownWidth(kept, type), width);
        // The next start takes the saved layout and shows the same width.
        MonitorPage next(*session, *prompts, *language);
        next.SetColumns(kept, page->SortColumn(), page->SortAscending());
        QCOMPARE(next.findChild<QHeaderView*>("clientsHeader")->sectionSize(type), width);
    }

    void writeColumnDraggedToTheEndKeepsItsBoxesAndWidth() {
        Connect();
        Receive({Client("ws7", true)});
        // moveSection takes positions on screen, hence visualIndex for the source. The last
        // position is Count - 1.
        Header().moveSection(Header().visualIndex(ClientColumns::Write), ClientColumns::Count - 1);
        const ClientColumns::Layout layout = page->Columns();
        // typeAt maps a position to a column type. Write is type 0 and now stands at position 9,
        // while the columns behind it moved one place forward: Status, type 8, went from position
        // 2 to 1.
        QCOMPARE(layout.typeAt, (std::array<int, 10>{1, 8, 2, 3, 5, 6, 7, 4, 9, 0}));
        QCOMPARE(Header().sectionSize(ClientColumns::Write), 65);
        Header().resizeSection(ClientColumns::Write, 150);
        QCOMPARE(Header().sectionSize(ClientColumns::Write), 65);

        const QToolButton& apply = Header().ApplyButton(ClientColumns::Write);
        // The fixed width of 65 gives the right edge of the section. QRect::right() is the last
        // pixel inside the rectangle, so one is added before comparing; the button ends 3 pixels
        // before the edge.
        const int sectionRight = Header().sectionViewportPosition(ClientColumns::Write) + 65;
        QVERIFY(apply.isVisible());
        QCOMPARE(apply.geometry().right() + 1, sectionRight - 3);

        // The box in the heading switches the default on and leaves ws7 alone. ws7 still has its
        // write right, so the click in its row takes the right away and sends removewrite, not
        // setwrite.
        ClickHeaderBox(ClientColumns::Write);
        ClickCheckBox(ShownIndex("ws7", ClientColumns::Write));
        QCOMPARE(Sent(), (QStringList{"setdefwrite:1", "removewrite:ws7"}));
        QCOMPARE(WriteRights(), QList<bool>{false});
    }

    void columnsFillTheTable_data() {
        QTest::addColumn<bool>("computerShown");
        QTest::newRow("computer name moved first") << true;
        QTest::newRow("computer name hidden in the settings") << false;
    }
    // The visible sections together have to be exactly as wide as the viewport, whether or not the
    // stretching computer name column is there to take up the rest.
    void columnsFillTheTable() {
        QFETCH(bool, computerShown);
        const int computer = ClientColumns::ComputerName;
        ClientColumns::Layout layout;
        layout.visible[computer] = computerShown;
        page->SetColumns(layout, 2, true);
        // A hidden section can be moved as well, and the layout has to record its new position
        // although nothing changes on screen.
        Header().moveSection(Header().visualIndex(computer), 0);
        QCOMPARE(page->Columns().typeAt[0], computer);
        QCOMPARE(Header().isSectionHidden(computer), !computerShown);
        if (computerShown) QCOMPARE(Header().sectionResizeMode(computer), QHeaderView::Stretch);
        int total = 0;
        // Hidden sections count as 0, so the sum covers only what the user sees.
        for (int type = 0; type < ClientColumns::Count; ++type)
            total += Header().isSectionHidden(type) ? 0 : Header().sectionSize(type);
        QCOMPARE(total, Header().viewport()->width());
    }

    void statisticsColumnsSwitchStatisticsAtTheServer() {
        Connect();
        // Statistics are off at the server, so both columns start hidden and the first one shown
        // has to switch them on.
        Receive({"getdostats:0"});
        QVERIFY(Header().isSectionHidden(ClientColumns::TimeSaved));
        QVERIFY(Header().isSectionHidden(ClientColumns::MoneySaved));
        QAction* time = Menu().ItemOf(ClientColumns::TimeSaved);
        QAction* money = Menu().ItemOf(ClientColumns::MoneySaved);
        // The spy starts after the server's message, so it counts only the changes made through
        // the menu.
        QSignalSpy edited(page.get(), &MonitorPage::edited);

        // The menu items take their check marks and enabled state from the layout and connection
        // passed here, so this has to run before they are inspected.
        Menu().Prepare(page->Columns(), session->IsConnected());
        QVERIFY(time->isEnabled() && !time->isChecked());
        time->trigger();
        // The column appears at once, without waiting for an answer from the server.
        QCOMPARE(Sent(), QStringList{"setdostats:1"});
        QVERIFY(!Header().isSectionHidden(ClientColumns::TimeSaved));
        QCOMPARE(Header().sectionSize(ClientColumns::TimeSaved), 100);
        money->trigger();  // statistics are already on
        QCOMPARE(Sent(), QStringList{"setdostats:1"});
        // Statistics stay on as long as one of the two columns is shown. Hiding the time column
        // sends nothing, and hiding the money column after it sends setdostats:0.
        time->trigger();
        QCOMPARE(Sent(), QStringList{"setdostats:1"});  // money still shown
        money->trigger();
        QCOMPARE(Sent(), (QStringList{"setdostats:1", "setdostats:0"}));
        QVERIFY(page->Columns().visible[ClientColumns::Ip]);
        // Each of the four menu actions reports an edit, including the two that sent no command.
        QCOMPARE(edited.count(), 4);
    }

    void statisticsColumnsStayWhileNotConnected() {
        Menu().Prepare(page->Columns(), session->IsConnected());
        QAction* time = Menu().ItemOf(ClientColumns::TimeSaved);
        QAction* ip = Menu().ItemOf(ClientColumns::Ip);
        QVERIFY(!time->isEnabled());
        QVERIFY(ip->isEnabled() && ip->isChecked());
        // Triggering a disabled action does nothing, so the signal is emitted directly. This shows
        // that the page itself refuses to switch a statistics column without a connection and does
        // not rely on the menu for that.
        emit Menu().toggleRequested(ClientColumns::TimeSaved);
        QVERIFY(page->Columns().visible[ClientColumns::TimeSaved]);
        // The address column needs nothing from the server and can be hidden while offline.
        ip->trigger();
        QVERIFY(Header().isSectionHidden(ClientColumns::Ip));
        QVERIFY(!page->Columns().visible[ClientColumns::Ip]);
    }

    void serverSwitchingStatisticsOffHidesBothColumns() {
        Connect();
        ClientColumns::Layout layout;
        // The layout asks for the money column, but the server's state wins: getdostats:0 hides
        // both statistics columns and leaves the version column as it is.
        layout.visible[ClientColumns::MoneySaved] = true;
        page->SetColumns(layout, 2, true);
        Receive({"getdostats:0"});
        QVERIFY(!ClientColumns::StatisticsShown(page->Columns()));
        QVERIFY(Header().isSectionHidden(ClientColumns::MoneySaved));
        QVERIFY(!Header().isSectionHidden(ClientColumns::Version));
    }

    void fileColumnShowsWhoHoldsTheCurrentFile() {
        Connect();
        // ws1 reports 1, ws2 reports 0 and ws3 sends no clfile message, which gives the three
        // texts checked below: current, outdated and blank.
        Receive({Client("ws1", true), Client("ws2", true), Client("ws3", false), "clfile:ws1;1",
                 "clfile:ws2;0"});
        QVERIFY(Header().isSectionHidden(ClientColumns::File));
        Menu().Prepare(page->Columns(), session->IsConnected());
        QAction* file = Menu().ItemOf(ClientColumns::File);
        QVERIFY(file->isEnabled() && !file->isChecked());
        file->trigger();
        QVERIFY(!Header().isSectionHidden(ClientColumns::File));
        QCOMPARE(Header().sectionSize(ClientColumns::File),
                 ClientColumns::DefaultWidth[ClientColumns::File]);
        QVERIFY(page->Columns().visible[ClientColumns::File]);
        QCOMPARE(Sent(), QStringList{});  // the server is not asked to switch anything
        QCOMPARE(Table().model()->headerData(ClientColumns::File, Qt::Horizontal).toString(),
                 language->TranslateStr(TextId::ColumnFile));
        // The cells are looked up by client ID, so the result does not depend on how the table is
        // sorted.
        const QStringList shown = {ShownIndex("ws1", ClientColumns::File).data().toString(),
                                   ShownIndex("ws2", ClientColumns::File).data().toString(),
                                   ShownIndex("ws3", ClientColumns::File).data().toString()};
        QCOMPARE(shown, (QStringList{"current", "outdated", ""}));

        // Sorting by it keeps the unknown last.
        Header().setSortIndicator(ClientColumns::File, Qt::DescendingOrder);
        QCOMPARE(Table().model()->index(2, ClientColumns::File).data().toString(), QString());
        file->trigger();
        QVERIFY(Header().isSectionHidden(ClientColumns::File));
    }

    void columnMenuOpensOnTheHeader() {
        Connect();
        Receive({"getdostats:1"});
        const QPoint point(100, 5);
        // The event is sent straight to the viewport with the local and the global position, as a
        // right click would deliver it.
        QContextMenuEvent click(QContextMenuEvent::Mouse, point,
                                Header().viewport()->mapToGlobal(point));
        QApplication::sendEvent(Header().viewport(), &click);
        QVERIFY(QTest::qWaitForWindowExposed(&Menu()));
        // Only these five columns can be switched. The check columns, the computer name and the
        // status have no item.
        QCOMPARE(Menu().actions().size(), 5);
        for (int type : {ClientColumns::Ip, ClientColumns::Version, ClientColumns::TimeSaved,
                         ClientColumns::MoneySaved, ClientColumns::File}) {
            QAction* item = Menu().ItemOf(type);
            // No Prepare call is made here, so opening the menu has to bring the check marks in
            // line with the header by itself.
            QCOMPARE(item->isChecked(), !Header().isSectionHidden(type));
            QCOMPARE(item->text(), Table().model()->headerData(type, Qt::Horizontal).toString());
            QVERIFY(item->isEnabled());
        }
        // An open popup holds mouse and keyboard input, so it is closed before the next test.
        Menu().hide();
    }

    // The check columns explain themselves; any other heading shows its whole text there only
    // where it had to be cut.
    void hintsOverTheHeadings_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("width");  // 0: as the page makes it
        QTest::addColumn<int>("hint");
        QTest::newRow("write") << int(ClientColumns::Write) << 0 << TextId::WriteHeaderHint;
        QTest::newRow("config") << int(ClientColumns::Config) << 0 << TextId::ConfigHeaderHint;
        QTest::newRow("ip") << int(ClientColumns::Ip) << 0 << 0;
        QTest::newRow("time saved, whole") << int(ClientColumns::TimeSaved) << 0 << 0;
        // At the minimum width the heading no longer fits, so its full text becomes the hint. At
        // its normal width the same column has none, which is the 0 in the row before.
        QTest::newRow("time saved, cut") << int(ClientColumns::TimeSaved)
                                         << ClientColumns::MinimumWidth << TextId::ColumnTimeSaved;
    }
    void hintsOverTheHeadings() {
        QFETCH(int, type);
        QFETCH(int, width);
        QFETCH(int, hint);
        // The texts have to be refreshed after the language changes and before anything is
        // measured, because the length of a heading decides whether it is cut.
        language->SetCurrentLanguage(language->IndexOfLangID(7));
        page->RetranslateTexts();
        if (width) Header().resizeSection(type, width);
        const QString heading = Table().model()->headerData(type, Qt::Horizontal).toString();
        // Only the cut row expects the heading text itself as its hint, so this comparison also
        // serves as the test for "is cut": the shown text equals the heading in all other rows.
        QCOMPARE(Header().ShownText(type) == heading, hint != TextId::ColumnTimeSaved);
        if (hint == TextId::ColumnTimeSaved) QVERIFY(Header().ShownText(type).endsWith(u'…'));
        const QPoint point(Header().sectionViewportPosition(type) + 20, Header().height() / 2);
        // A tooltip event sent directly saves waiting for the hover delay. The point lies 20
        // pixels inside the section at half height.
        QHelpEvent event(QEvent::ToolTip, point, Header().viewport()->mapToGlobal(point));
        QApplication::sendEvent(Header().viewport(), &event);
        // QToolTip::text() is empty when no tip is shown, which is what a hint of 0 stands for.
        QCOMPARE(QToolTip::text(), hint ? language->TranslateStr(hint) : QString());
        QToolTip::hideText();
    }

    void headerBoxSetsTheDefaultOnly_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("write") << int(ClientColumns::Write)
                               << QStringList{"setdefwrite:1", "setdefwrite:0"};
        QTest::newRow("config") << int(ClientColumns::Config)
                                << QStringList{"setdefconfig:1", "setdefconfig:0"};
    }
    void headerBoxSetsTheDefaultOnly() {
        QFETCH(int, type);
        QFETCH(QStringList, commands);
        Connect();
        // Both defaults start off. ws1 lacks the write right and ws2 has it, so a header click
        // that also overwrote the clients would show in either direction.
        Receive({"getdefwrite:0", "getdefconfig:0", Client("ws1", true, false, false),
                 Client("ws2", true)});
        // A copy, so the later comparison is against the records as they were before the clicks.
        const std::vector<ClientRecord> before = Clients().Clients();
        ClickHeaderBox(type);
        QCOMPARE(Sent(), commands.mid(0, 1));
        QCOMPARE(Table().model()->headerData(type, Qt::Horizontal, Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
        ClickHeaderBox(type);
        QCOMPARE(Sent(), commands);
        for (size_t row = 0; row < before.size(); ++row) {
            QCOMPARE(Clients().Client(int(row)).CanWrite, before[row].CanWrite);
            QCOMPARE(Clients().Client(int(row)).CanConfig, before[row].CanConfig);
        }
    }

    void applyButtonGivesEveryClientTheHeaderState() {
        Connect();
        // ws2 is not connected, is blocked and already has the right, yet it gets the command like
        // the others: the button skips nobody.
        Receive({"getdefwrite:0", Client("ws1", true, false, false), Client("ws2", false, true),
                 Client("ws3", true, false, false)});
        // A disabled button ignores click(), so the apply buttons are enabled first.
        page->SetApplyButtonsEnabled(true);
        // The button hands out the state of the header box, so the box is switched on before the
        // button is pressed. The clients are then handled from the last to the first, ws3 to ws1.
        ClickHeaderBox(ClientColumns::Write);
        Header().ApplyButton(ClientColumns::Write).click();
        QCOMPARE(Sent(),
                 (QStringList{"setdefwrite:1", "setwrite:ws3", "setwrite:ws2", "setwrite:ws1"}));
        QCOMPARE(WriteRights(), (QList<bool>{true, true, true}));
        // The button must not keep the focus after the click; it goes back to the table.
        QVERIFY(Table().hasFocus());
    }

    void applyButtonsFollowTheSetter() {
        QToolButton& write = Header().ApplyButton(ClientColumns::Write);
        QToolButton& config = Header().ApplyButton(ClientColumns::Config);
        page->SetApplyButtonsEnabled(false);
        QVERIFY(!write.isEnabled() && !config.isEnabled());
        page->SetApplyButtonsEnabled(true);
        QVERIFY(write.isEnabled() && config.isEnabled());
        QCOMPARE(write.text(), language->TranslateStr(TextId::ApplyToAllButton));
    }

    void rowCheckBoxes() {
        Connect();
        Receive({Client("ws1", true), Client("ws2", true, true), Client("ws3", true)});
        // Withdrawing the write right from the client that is editing needs a confirmation, so ws3
        // is made the editor before its box is clicked.
        Clients().SetEditingBy("ws3");
        ClickCheckBox(ShownIndex("ws2", ClientColumns::Write));  // blocked: unchanged
        ClickCheckBox(ShownIndex("ws3", ClientColumns::Write));  // editing: asked, No
        QCOMPARE(prompts->asked.size(), 1);
        QCOMPARE(prompts->asked[0].text, TextId::WithdrawEditorWrite);
        ClickCheckBox(ShownIndex("ws1", ClientColumns::Config));
        // Of the three clicks only the last reaches the server. The blocked client is ignored
        // without a question, and the answer No leaves ws3 as it was.
        QCOMPARE(Sent(), QStringList{"removeconfig:ws1"});
        QCOMPARE(WriteRights(), (QList<bool>{true, true, true}));
        QVERIFY(!Clients().Client(0).CanConfig);
    }

    void blockAsksOnceForConnectedClients_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("commands");
        // Answering No spares only the connected clients ws1 and ws3, and the others are still
        // blocked. ws5 is blocked already and gets no command in either case. The commands run
        // from the last client to the first.
        QTest::newRow("no") << false << QStringList{"block:ws4", "block:ws2"};
        QTest::newRow("yes") << true
                             << QStringList{"block:ws4", "block:ws3", "block:ws2", "block:ws1"};
    }
    void blockAsksOnceForConnectedClients() {
        QFETCH(bool, answer);
        QFETCH(QStringList, commands);
        Connect();
        Receive({Client("ws1", true), Client("ws2", false), Client("ws3", true),
                 Client("ws4", false), Client("ws5", false, true)});
        page->SetBlockingOffered(true);
        prompts->answer = answer;
        SelectClients({"ws1", "ws2", "ws3", "ws4", "ws5"});
        QVERIFY(Button("blockButton").isVisible());
        QTest::mouseClick(&Button("blockButton"), Qt::LeftButton);
        // Two connected clients are selected but there is one question for both.
        QCOMPARE(prompts->asked.size(), 1);
        QCOMPARE(prompts->asked[0].text, TextId::BlockConnectedQuestion);
        QCOMPARE(Sent(), commands);
        Button("unblockButton").click();
        // Only ws5, which was blocked from the start, is unblocked, although all five clients were
        // selected and others were just sent a block command.
        QCOMPARE(Sent(), commands + QStringList{"block:ws5;0"});
    }

    void blockButtonsFollowTheSelection_data() {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("block");
        QTest::addColumn<bool>("unblock");
        QTest::newRow("nothing") << QStringList{} << false << false;
        QTest::newRow("free client") << QStringList{"ws1"} << true << false;
        QTest::newRow("blocked client") << QStringList{"ws2"} << false << true;
        // Each button is enabled when at least one selected client can use it, so a mixed
        // selection enables both.
        QTest::newRow("one of each") << QStringList{"ws1", "ws2"} << true << true;
    }
    void blockButtonsFollowTheSelection() {
        QFETCH(QStringList, selected);
        QFETCH(bool, block);
        QFETCH(bool, unblock);
        Connect();
        Receive({Client("ws1", true), Client("ws2", false, true)});
        page->SetBlockingOffered(true);
        SelectClients(selected);
        QCOMPARE(Button("blockButton").isEnabled(), block);
        QCOMPARE(Button("unblockButton").isEnabled(), unblock);
        page->SetBlockingOffered(false);
        // isHidden tells that the buttons were hidden themselves, regardless of whether their
        // parent is visible.
        QVERIFY(Button("blockButton").isHidden() && Button("unblockButton").isHidden());
    }

    void disconnectedClientsAreGrey() {
        Connect();
        Receive({Client("ws1", true), Client("ws2", false)});
        const QBrush grey = QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        for (int column : {0, 2, 3, 8}) {
            // A connected client gives no colour at all, which leaves the choice to the view and
            // its palette.
            QVERIFY(!ShownIndex("ws1", column).data(Qt::ForegroundRole).isValid());
            QCOMPARE(ShownIndex("ws2", column).data(Qt::ForegroundRole).value<QBrush>(), grey);
        }
        // A client that leaves stays in the list as a disconnected one. Its row has to survive for
        // ShownIndex to find it and only turns grey.
        Receive({"cldel:ws1"});
        QCOMPARE(ShownIndex("ws1", 3).data(Qt::ForegroundRole).value<QBrush>(), grey);
    }

    void tabLeavesTheClientGrid() {
        Connect();
        Receive({Client("ws1", true), Client("ws2", true), Client("ws3", true)});
        // Tab stops only at visible and enabled widgets. The block button is offered here, and the
        // selection of a free client enables it.
        page->SetBlockingOffered(true);
        SelectClients({"ws1"});
        page->activateWindow();
        // Keyboard focus exists only in the active window, so the focus checks have to wait for
        // it.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        Table().setFocus();
        // The current cell is in the first row with more cells to come, where a table would by
        // default move Tab on to the next cell instead of leaving the grid.
        Table().setCurrentIndex(Table().model()->index(0, ClientColumns::Ip));
        QCOMPARE(QApplication::focusWidget(), &Table());
        QTest::keyClick(&Table(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &Button("blockButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), &Table());
    }

    void theComputerNameColumnKeepsItsMinimumWidth() {
        Connect();
        Receive({Client("ws1", true)});
        // At 3000 pixels the status column alone is wider than the page, so nothing is left over
        // for the stretching computer name column.
        Header().resizeSection(ClientColumns::Status, 3000);
        QVERIFY(Header().sectionSize(ClientColumns::ComputerName) >= 65);  // not squeezed to ~30
        QCOMPARE(Header().sectionSize(ClientColumns::Write), 65);  // the check columns keep theirs
        Header().resizeSection(ClientColumns::Status, 100);
        QVERIFY(Header().sectionSize(ClientColumns::ComputerName) >
                300);  // it takes the rest again
    }

    void theSortArrowIsDrawnInTheHeader() {
        Connect();
        Receive({Client("ws1", true)});
        const int ip = ClientColumns::Ip;
        for (bool ascending : {true, false}) {
            // The sort column is passed as a position, so the type is converted with PositionOf
            // first.
            page->SetColumns(page->Columns(), ClientColumns::PositionOf(page->Columns(), ip),
                             ascending);
            QVERIFY(Header().isSortIndicatorShown());
            QCOMPARE(Header().sortIndicatorSection(), ip);
            // The section with the arrow looks different from the same section without it.
            const QRect section(Header().sectionViewportPosition(ip), 0, Header().sectionSize(ip),
                                Header().height());
            // Both images show the same rectangle and differ only in the sort indicator, so equal
            // images would mean that the arrow is not painted.
            const QImage withArrow = Header().grab(section).toImage();
            Header().setSortIndicatorShown(false);
            const QImage without = Header().grab(section).toImage();
            Header().setSortIndicatorShown(true);
            QVERIFY(withArrow != without);
        }
    }

    void sortingLeavesBlankCellsLast_data() {
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("ascending") << true << QStringList{"10.0.0.9", "10.0.0.10", "", ""};
        QTest::newRow("descending") << false << QStringList{"10.0.0.10", "10.0.0.9", "", ""};
    }
    void sortingLeavesBlankCellsLast() {
        QFETCH(bool, ascending);
        QFETCH(QStringList, order);
        Connect();
        Receive({Client("a", true, false, true, ""), Client("b", true, false, true, "10.0.0.10"),
                 Client("c", true, false, true, ""), Client("d", true, false, true, "10.0.0.9")});
        const int ipPosition = ClientColumns::PositionOf(page->Columns(), ClientColumns::Ip);
        page->SetColumns(page->Columns(), ipPosition, ascending);
        QStringList shown;
        for (int row = 0; row < 4; ++row)
            shown << Table().model()->index(row, ClientColumns::Ip).data().toString();
        QCOMPARE(shown, order);
        // The page reports back the position and direction it was given, so saving and restoring
        // the layout keeps the sorting.
        QCOMPARE(page->SortColumn(), ipPosition);
        QCOMPARE(page->SortAscending(), ascending);
    }

    void checkColumnsDoNotSort() {
        page->SetColumns(ClientColumns::Layout(), 2, false);  // the status column
        QCOMPARE(Header().sortIndicatorSection(), int(ClientColumns::Status));
        const QRect write(Header().sectionViewportPosition(ClientColumns::Write), 0,
                          Header().sectionSize(ClientColumns::Write), Header().height());
        // The click lands near the lower edge of the write heading. Neither the arrow nor the
        // saved sort column and direction may change.
        QTest::mouseClick(Header().viewport(), Qt::LeftButton, {},
                          QPoint(write.center().x(), write.bottom() - 1));
        QCOMPARE(Header().sortIndicatorSection(), int(ClientColumns::Status));
        QCOMPARE(page->SortColumn(), 2);
        QVERIFY(!page->SortAscending());
        const int ipLeft = Header().sectionViewportPosition(ClientColumns::Ip);
        QTest::mouseClick(Header().viewport(), Qt::LeftButton, {}, QPoint(ipLeft + 20, 5));
        QCOMPARE(page->SortColumn(), ClientColumns::PositionOf(page->Columns(), ClientColumns::Ip));
        page->SetColumns(ClientColumns::Layout(), 0, true);  // the write column
        // A check column cannot be restored as sort column either. Position 0 holds the write
        // column, and the page reports -1 for no sorting.
        QCOMPARE(page->SortColumn(), -1);
    }

    void sortColumnIsAPositionAndFollowsMoves() {
        page->SetColumns(ClientColumns::Layout(), 2, true);
        // Sorting stays with the status column while its position changes from 2 to 6, so the page
        // has to work out the position anew from the current order.
        Header().moveSection(2, 6);
        QCOMPARE(page->Columns().typeAt[6], int(ClientColumns::Status));
        QCOMPARE(page->SortColumn(), 6);
    }

    void damagedLayoutFallsBackToTheDefaultOrder() {
        ClientColumns::Layout layout;
        // One type at every position is no valid order, since the other columns would be missing.
        // Only the order is replaced by the default; the width of 140 in the same layout is kept.
        layout.typeAt.fill(ClientColumns::Ip);
        layout.width[ClientColumns::Ip] = 140;
        page->SetColumns(layout, 3, true);
        QCOMPARE(page->Columns().typeAt, ClientColumns::DefaultOrder);
        for (int position = 0; position < ClientColumns::Count; ++position)
            QCOMPARE(Header().logicalIndex(position), ClientColumns::DefaultOrder[position]);
        QCOMPARE(Header().sectionSize(ClientColumns::Ip), 140);
    }

    void textsFollowTheLanguage() {
        Connect();
        Receive({Client("ws1", true, false, true, "10.0.0.7", "3600", "12.50"),
                 Client("ws2", false, false, true, "10.0.0.8", "60", "7,50")});
        QCOMPARE(Header().HintOf(ClientColumns::Write), language->TranslateStr(28));
        QCOMPARE(Header().HintOf(ClientColumns::Config), language->TranslateStr(29));
        QVERIFY(Header().HintOf(ClientColumns::Ip).isEmpty());
        auto* totals = page->findChild<QLabel*>("totalsLabel");
        // 3600 and 60 seconds make 3660, shown as 1h 1m. 12.50 and 7,50 make 20, so both the point
        // and the comma count as decimal separator, and the disconnected client counts too.
        QCOMPARE(totals->text(), QString("Total time saved: 1h 1m    Total money saved: 20"));
        QCOMPARE(Table().model()->headerData(ClientColumns::Write, Qt::Horizontal).toString(),
                 QString("W"));

        language->SetCurrentLanguage(language->IndexOfLangID(7));
        // Headings, buttons, menu items, hints and totals are all expected to change through this
        // one call.
        page->RetranslateTexts();
        QCOMPARE(Table().model()->headerData(ClientColumns::Write, Qt::Horizontal).toString(),
                 QString("S"));
        QCOMPARE(Header().ApplyButton(ClientColumns::Write).text(), QString("Alle"));
        QCOMPARE(Menu().ItemOf(ClientColumns::TimeSaved)->text(), language->TranslateStr(30));
        // Only the first five characters are compared, because the label goes on with the figures.
        QVERIFY(totals->text().startsWith(language->TranslateStr(647).left(5)));
        QCOMPARE(Header().HintOf(ClientColumns::Write), language->TranslateStr(28));
        page->SetTotalsVisible(true);
        QVERIFY(totals->isVisible());
        page->SetTotalsVisible(false);
        QVERIFY(!totals->isVisible());
    }

    void informationShowsTheStatuses() {
        const StatusLine connection{"Connected", StatusLine::Tone::Good};
        const StatusLine tcp{"Port 1026", StatusLine::Tone::Bad};
        const StatusLine count{"3", StatusLine::Tone::Good};
        const StatusLine file{"608 ws7 (10.0.0.7)", StatusLine::Tone::Good};
        // With false as the last argument the texts are still filled in, but only the connection
        // status stays enabled; the other three labels are greyed out until it is true.
        page->ShowInformation(connection, tcp, count, file, false);
        auto label = [this](const char* name) { return page->findChild<QLabel*>(name); };
        QCOMPARE(label("connectionStatusLabel")->text(), connection.text);
        QCOMPARE(label("tcpStatusLabel")->text(), tcp.text);
        QCOMPARE(label("clientCountLabel")->text(), count.text);
        QCOMPARE(label("fileStatusLabel")->text(), file.text);
        QVERIFY(label("connectionStatusLabel")->isEnabled());
        for (const char* name : {"tcpStatusLabel", "clientCountLabel", "fileStatusLabel"})
            QVERIFY(!label(name)->isEnabled());
        page->ShowInformation(connection, tcp, count, file, true);
        for (const char* name : {"tcpStatusLabel", "clientCountLabel", "fileStatusLabel"})
            QVERIFY(label(name)->isEnabled());
    }
};

// Creates the application object the widgets need and runs the private slots as tests. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(MonitorPageTest)
#include "MonitorPageTest.moc"
