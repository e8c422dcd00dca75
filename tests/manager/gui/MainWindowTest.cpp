// SPDX-License-Identifier: GPL-3.0-or-later
// The main window over a session with a fake connection, offscreen: the switches, which tabs
// show, the Update button against the settings the server reported, the hint line, the
// minimum size, the history's and the client list's columns at the default size, the saved
// settings and the help address.
#include <QDesktopServices>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "manager/core/ColumnLayout.h"
#include "manager/core/ManagerSettings.h"
#include "manager/core/TextIds.h"
#include "manager/gui/ClientHeaderView.h"
#include "manager/gui/ColumnMenu.h"
#include "manager/gui/MainWindow.h"
#include "manager/gui/StatusLabel.h"
#include "manager/gui/StdSpinEdit.h"
#include "tests/manager/core/FakePrompts.h"
#include "tests/manager/core/FakeTransport.h"
#include "tests/manager/gui/TabChain.h"
#include "tests/manager/gui/WindowTestParts.h"

using namespace vnt;
using namespace vnt::manager;
using namespace vnt::manager::test;

namespace {

// Records the addresses the window opens in the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    // Kept in order of arrival. The help test compares the whole list, so an extra, missing or
    // swapped address fails it.
    QList<QUrl> opened;
  public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, so it must stay a slot
    // called Open that takes one QUrl. A renamed slot would still compile and simply not be
    // reached.
    void Open(const QUrl& url) { opened << url; }
};

// What the server tells a manager that connects: its version, ports and settings.
const QStringList kServerState = {"getport:1026",
                                  "getudpport:1037",
                                  "gettcpok:1",
                                  "getbackupcount:10",
                                  "getfilemode:0",
                                  "getfileupdate:0",
                                  "getfile:/srv/Vantor/phrases.vtp",
                                  "getpassmode:0",
                                  "getdostats:1",
                                  "getip:127.0.0.1",
                                  "clcount:0",
                                  "getver:8.1.0"};

// The width a tree's column needs for its texts (a protected query of the view).
struct ColumnHint : QTreeWidget {
    // Taking the member's address through the derived struct satisfies the protected access check.
    // The resulting pointer belongs to the base class, so it can be applied to a plain tree that
    // is not a ColumnHint, with no cast.
    static int Of(const QTreeWidget& tree, int column) {
        return (tree.*(&ColumnHint::sizeHintForColumn))(column);
    }
};

// The row of the client list that shows the client.
int ShownRowOf(const QTableView& table, const QString& id) {
    // Searches the model the view itself uses, so the row found is the row on screen whatever
    // order the clients arrived in. With no match the result is -1, which gives an invalid index
    // when used as a row.
    const QAbstractItemModel& model = *table.model();
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row, ClientColumns::ComputerName).data().toString() == id) return row;
    return -1;
}

// A cell's text as its delegate draws it in a column of the given width, elided the way the
// delegate chooses (a protected query of the delegate).
struct ShownCell : QStyledItemDelegate {
    // Repeats the delegate's own preparation and eliding for one cell, so a test can compare the
    // text a user would read without looking at pixels.
    static QString Of(const QTableView& table, const QModelIndex& cell, int width) {
        // The view returns the abstract delegate type and this cast is unchecked: the table's
        // delegate has to derive from QStyledItemDelegate.
        auto& delegate = static_cast<QStyledItemDelegate&>(*table.itemDelegateForIndex(cell));
        QStyleOptionViewItem option;
        option.initFrom(&table);
        // Must come before initStyleOption, which may replace the mode with one the delegate
        // prefers; set afterwards, it would undo that choice.
        option.textElideMode = table.textElideMode();  // as the view starts each cell
        (delegate.*(&ShownCell::initStyleOption))(&option, cell);
        // What the delegate adds around the text, found by subtraction. If the size hint is 130
        // and the text alone takes 120, the padding is 10, and a column 100 wide leaves 90 for the
        // text.
        const int padding = delegate.sizeHint(option, cell).width() -
                            option.fontMetrics.horizontalAdvance(option.text);
        return option.fontMetrics.elidedText(option.text, option.textElideMode, width - padding);
    }
};

}  // namespace

// Each test starts with fresh objects from init() but no window. It usually calls Open(), then
// Connect(), then drives the window's controls or feeds server messages and checks what the window
// shows or what was written to the transport. Slots ending in _data supply the rows for the test
// of the same name.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    // Holds the transport of every connection attempt. Last() is the newest, so after a reconnect
    // it means a different transport than before.
    std::unique_ptr<FakeTransports> transports;
    std::unique_ptr<AdminConnection> connection;
    std::unique_ptr<FakePrompts> prompts;
    // Held by value and not renewed by init(), unlike the other prompts.
    RefusingUpdatePrompt updatePrompt;
    std::unique_ptr<LanguageModule> language;
    std::unique_ptr<DebugTrace> trace;
    std::unique_ptr<ManagerSession> session;
    std::unique_ptr<ManagerSettingsFile> settingsFile;
    // Empty until a test calls Open(), because the command line and the language have to be
    // settled before the window is built.
    std::unique_ptr<MainWindow> window;

    // Needs everything init() creates. A failed check in this helper or in Connect() is recorded
    // but returns only from the helper, so the test's next lines still run.
    void Open(const QStringList& arguments = {}) {
        window = std::make_unique<MainWindow>(
            MainWindowServices{*session, *prompts, updatePrompt, *language, *trace, *settingsFile,
                               ParseCommandLine(arguments), "8.1.0", "officepc"});
        // Loaded before the window is shown, so the first size a test sees already comes from the
        // settings. With the fresh folder of each test that is the default size.
        window->LoadManagerSettings();
        window->show();
        // Tests measure columns and pages right after this, which needs a window that has really
        // been shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Goes from the connection attempt through the server's greeting to the full server state.
    // Tests call it after Open(), so the window sees each of these steps.
    void Connect() {
        session->ConnectPipe(".", true);
        // The fake server's answer is handled within this call: the session counts as connected on
        // the next line, with no event loop in between.
        transports->Last()->Deliver("VNTPIPE 1 OK");
        QVERIFY(session->IsConnected());
        Receive(kServerState);
    }
    // Passes messages in as framed bytes, the way they would arrive, and then has the session
    // handle the queued replies at once. Without HandlePending() a check straight after could
    // still see the old state.
    void Receive(const QStringList& messages) {
        transports->Last()->Deliver(ServerFrames(messages));
        session->Replies().HandlePending();
    }
    // Gives object names in page order, so a comparison covers both which tabs show and their
    // sequence, and does not depend on the language of the tab titles.
    QStringList VisibleTabs() {
        QStringList tabs;
        QTabWidget& pages = window->Pages();
        for (int page = 0; page < pages.count(); ++page)
            if (pages.isTabVisible(page)) tabs << pages.widget(page)->objectName();
        return tabs;
    }
    // Searches all descendants of the window by type and object name; both must match. A missing
    // control ends the whole test program, so the returned reference is always valid.
    template <typename Widget>
    Widget& Find(const char* name) {
        Widget* widget = window->findChild<Widget*>(name);
        if (!widget) qFatal("no control %s", name);
        return *widget;
    }
    // Expected texts come from the same module the window is given, so they follow whichever
    // language the test selected.
    QString Text(int number) { return language->TranslateStr(number); }

  private slots:
    // Qt Test runs this before every test and every data row. Objects are built before those that
    // take them: the transports before the connection, the connection and the prompts before the
    // session.
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        transports = std::make_unique<FakeTransports>();
        connection = std::make_unique<AdminConnection>(transports->Factory());
        prompts = std::make_unique<FakePrompts>();
        language = std::make_unique<LanguageModule>();
        language->SetSource(VANTOR_LANGUAGE_MODULE);
        // A test that wants another language selects it after this and before Open().
        language->SelectUserLanguage(LanguageModule::DefaultLanguageId);
        trace = std::make_unique<DebugTrace>(folder->path());
        session = std::make_unique<ManagerSession>(*connection, *prompts, "8.1.0");
        // Both paths lie in this test's own temporary folder, so settings saved by one test are
        // not found by the next.
        settingsFile = std::make_unique<ManagerSettingsFile>(
            SettingsFolders::Resolve(folder->filePath("config"), folder->filePath("none")));
    }
    // Takes things down from user to used: the window first, then the session, the connection and
    // the transports it was built on. The trace goes before the folder that holds its file. This
    // also runs after a failed test.
    void cleanup() {
        window.reset();
        session.reset();
        connection.reset();
        transports.reset();
        trace.reset();
        folder.reset();
    }

    void switchesInAnyCase_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<bool>("block");
        QTest::newRow("none") << QStringList{} << false << false;
        QTest::newRow("capitals") << QStringList{"-DEBUG", "-BLOCK"} << true << true;
        QTest::newRow("mixed case") << QStringList{"-Debug", "-bLoCk"} << true << true;
        QTest::newRow("block only") << QStringList{"-Block"} << false << true;
    }
    void switchesInAnyCase() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, debug);
        QFETCH(bool, block);
        Open(arguments);
        QCOMPARE(window->Pages().isTabVisible(MainWindow::kDebug), debug);
        // isHidden() asks only whether the button itself was hidden. isVisible() would also be
        // false for a button on a tab page that is not in front.
        QCOMPARE(!Find<QPushButton>("blockButton").isHidden(), block);
        QCOMPARE(!Find<QPushButton>("unblockButton").isHidden(), block);
        // The trace file must exist with the switch and be absent without it; a file created in
        // every case would fail the rows where debug is false.
        QCOMPARE(QFile::exists(trace->FilePath()), debug);
        if (debug)
            QCOMPARE(trace->Lines().value(0), QString("Vantor Client Manager 8.1.0 debug file"));
    }

    void tabsFollowTheConnection_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("tabs");
        // Here the server page is alone, while the connected row places the monitor page in front
        // of it. The debug page depends on the switch and not on the connection, so it is missing
        // from the connected row.
        QTest::newRow("not connected") << QStringList{} << false << QStringList{"ServerPage"};
        QTest::newRow("not connected, debug")
            << QStringList{"-debug"} << false << QStringList{"ServerPage", "DebugPage"};
        QTest::newRow("connected") << QStringList{} << true
                                   << QStringList{"monitorPage", "ServerPage", "PhrasesPage",
                                                  "UpdatesPage", "ServerLogPage"};
    }
    void tabsFollowTheConnection() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, connected);
        QFETCH(QStringList, tabs);
        Open(arguments);
        if (connected) Connect();
        QCOMPARE(VisibleTabs(), tabs);
        const StatusLine status = StatusOf(Find<QLabel>("ConStatLbl"));
        QCOMPARE(status.tone, connected ? StatusLine::Tone::Good : StatusLine::Tone::Bad);
        if (!connected) {
            QCOMPARE(window->Pages().currentIndex(), int(MainWindow::kServer));
            QCOMPARE(status.text, Text(TextId::NotConnected));
        }
    }

    // Tab goes from the tab bar down the page in reading order, then to the window's buttons.
    // The key passes over what is disabled just after connecting (nothing changed, nothing
    // selected) and over the radio buttons of a group but the checked one.
    void tabGoesDownEachPageToTheWindowsButtons_data() {
        // The page is an index into the tab widget. The stops are the complete focus chain,
        // including controls that cannot take focus just now; passedOver names those among them
        // that the key skips.
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("stops");
        QTest::addColumn<QStringList>("passedOver");
        const QStringList buttons = {"UpdateBtn", "ExitBtn", "HelpBtn"};
        QTest::newRow("Monitor") << 0 << QStringList{"PageControl", "clientsTable"} + buttons
                                 << QStringList{"UpdateBtn"};
        // Sixteen stops less the eight passed over leave eight: PageControl, ServerEdit, PortEdit,
        // UDPPortEdit, PassBtn, IEProxyRadio, ExitBtn and HelpBtn.
        QTest::newRow("Server") << 1
                                << QStringList{"PageControl",   "ServerEdit",    "ReconBtn",
                                               "AutoSearchBtn", "PortEdit",      "UDPPortEdit",
                                               "PassBtn",       "IEProxyRadio",  "ManualProxyRadio",
                                               "ProxyServEdit", "ProxyPortEdit", "UsrEdit",
                                               "PassEdit"} +
                                       buttons
                                << QStringList{"ReconBtn",      "AutoSearchBtn", "ManualProxyRadio",
                                               "ProxyServEdit", "ProxyPortEdit", "UsrEdit",
                                               "PassEdit",      "UpdateBtn"};
        QTest::newRow("Phrases") << 2
                                 << QStringList{"PageControl",     "LocationEdit",  "BrowseBtn",
                                                "FileUpdateCheck", "BackCountEdit", "HistoryList",
                                                "RestoreBtn"} +
                                        buttons
                                 << QStringList{"RestoreBtn", "UpdateBtn"};
        QTest::newRow("Online Updates")
            << 3 << QStringList{"PageControl", "UpdatesCombo", "CheckBtn"} + buttons
            << QStringList{"UpdateBtn"};
        QTest::newRow("Server Log")
            << 4
            << QStringList{"PageControl", "LogMemo", "RefreshLogBtn", "LogClbBtn", "SaveLogBtn"} +
                   buttons
            << QStringList{"UpdateBtn"};
        QTest::newRow("Debug") << 5 << QStringList{"PageControl", "DebugMemo"} + buttons
                               << QStringList{"UpdateBtn"};
    }
    void tabGoesDownEachPageToTheWindowsButtons() {
        QFETCH(int, page);
        QFETCH(QStringList, stops);
        QFETCH(QStringList, passedOver);
        // The switch is given for every row so that page 5 can be shown; it does not alter the
        // chains of the other pages.
        Open({"-debug"});
        // Keyboard focus moves only within an active window, so being exposed is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Comes before the page is chosen, since all pages but the server and debug pages are
        // hidden until the session is connected.
        Connect();
        window->Pages().setCurrentIndex(page);
        QTabBar& bar = *window->Pages().tabBar();
        // Two separate checks: first the order in which the controls are linked, then where the
        // key really stops. A control that is wrongly enabled or disabled shows up only in the
        // second.
        QCOMPARE(FocusChain(bar), stops);
        QStringList visited = stops;
        for (const QString& control : passedOver) visited.removeAll(control);
        QCOMPARE(TabStops(bar), visited);
    }

    void lostConnectionShowsTheServerPage() {
        Open();
        Connect();
        window->Pages().setCurrentIndex(MainWindow::kPhrases);
        // The loss happens while a page is in front that is only available when connected, so the
        // window has to move away from it as well as hide it.
        transports->Last()->Fail(AdminFailure::ConnectionLost, "gone");
        QTRY_VERIFY(!session->IsConnected());
        QCOMPARE(window->Pages().currentIndex(), int(MainWindow::kServer));
        QCOMPARE(VisibleTabs(), QStringList{"ServerPage"});
    }

    void updateFollowsTheDifferenceToTheServersSettings() {
        Open();
        QPushButton& update = Find<QPushButton>("UpdateBtn");
        QLabel& hint = Find<QLabel>("HintLbl");
        Connect();
        QVERIFY(!update.isEnabled());
        QCOMPARE(hint.text(), QString());

        StdSpinEdit& udpPort = Find<StdSpinEdit>("UDPPortEdit");
        // The server reported 1037, so 1040 is a difference and Update must become available.
        TypeInto(udpPort, "1040");
        QVERIFY(update.isEnabled());
        QCOMPARE(StatusOf(hint), (StatusLine{Text(TextId::ChangesPending), StatusLine::Tone::Bad}));

        // Shows that the edited value is compared with the server's. A mere "was touched" mark
        // would leave Update enabled here.
        TypeInto(udpPort, "1037");  // back to what the server has
        QVERIFY(!update.isEnabled());
        QCOMPARE(hint.text(), QString());

        TypeInto(udpPort, "1040");
        // Drops what connecting wrote, so the list holds only what the click sends.
        transports->Last()->written.clear();
        QTest::mouseClick(&update, Qt::LeftButton);
        const QStringList sent = transports->Last()->written;
        // Checks for the message among the others sent; neither their number nor their order is
        // fixed here.
        QVERIFY2(sent.contains("setudpport:1040"), qPrintable(sent.join(' ')));
        QVERIFY(sent.contains("reloadsettings"));
        // No reply has been delivered since the click: sending alone makes the new values count as
        // the server's, and the hint changes at once.
        QVERIFY(!update.isEnabled());
        QCOMPARE(StatusOf(hint),
                 (StatusLine{Text(TextId::SettingsApplied), StatusLine::Tone::Good}));
    }

    void updateIsDisabledWhileNotConnected() {
        Open();
        // Writes the edited value straight into the state, past the spin box, so the window has to
        // be told by hand to look again. The button must stay disabled although a value was
        // edited.
        session->State().edited.udpPort = 1040;
        window->UpdateControls();
        QVERIFY(!Find<QPushButton>("UpdateBtn").isEnabled());
    }

    void theServerLogIsAskedForWhenItsPageOpens() {
        Open();
        Connect();
        transports->Last()->written.clear();
        window->Pages().setCurrentIndex(MainWindow::kServerLog);
        // An exact comparison: opening the page sends one request and nothing else.
        QCOMPARE(transports->Last()->written, QStringList{"getlog"});
    }

    void whileConnectingTheWaitDialogShowsAndCanBeCancelled() {
        Open();
        session->ConnectPipe(".", false);  // the server does not answer yet
        // This reference is used again for the second attempt below, so the dialog has to be
        // hidden and reused. If it deleted itself on closing, the reference would dangle.
        auto& wait = Find<QDialog>("WaitDlg");
        QVERIFY(wait.isVisible());
        QCOMPARE(Find<QLabel>("WaitLbl").text(), Text(TextId::WaitingToConnect));
        QVERIFY(!Find<QPushButton>("ReconBtn").isEnabled());
        // Escape has to end the attempt itself as well as the dialog: the session stops
        // connecting, its transport is closed and the reconnect button works again.
        QTest::keyClick(&wait, Qt::Key_Escape);
        QVERIFY(!wait.isVisible());
        QVERIFY(!session->IsConnecting());
        QVERIFY(!session->IsConnected());
        QVERIFY(transports->Last()->closed);
        QVERIFY(prompts->shown.isEmpty());  // cancelled: nothing to report
        QVERIFY(Find<QPushButton>("ReconBtn").isEnabled());

        // A cancelled attempt must not block the next one. This one has its own transport, which
        // Last() now returns, and here the server's answer closes the dialog.
        session->ConnectPipe(".", false);
        QVERIFY(wait.isVisible());
        transports->Last()->Deliver("VNTPIPE 1 OK");
        QVERIFY(!wait.isVisible());
        QVERIFY(session->IsConnected());
    }

    void afterAReconnectThePageShownBeforeComesBack() {
        // Keeps the wait for the automatic reconnect short; the QTRY checks below run the event
        // loop until the new transport appears.
        connection->SetReconnectInterval(std::chrono::milliseconds(10));
        Open({"-debug"});
        Connect();
        window->Pages().setCurrentIndex(MainWindow::kPhrases);
        transports->Last()->Fail(AdminFailure::ConnectionLost, "gone");
        QCOMPARE(window->Pages().currentIndex(), int(MainWindow::kServer));
        // The first transport plus one from the reconnect. Waiting for it matters because Last()
        // would otherwise still return the failed one.
        QTRY_COMPARE(transports->made.size(), 2);
        transports->Last()->Deliver("VNTPIPE 1 OK");
        Receive(kServerState);
        // Checked only after the server state has been received, by which time the page from
        // before the loss must be back in front.
        QCOMPARE(window->Pages().currentIndex(), int(MainWindow::kPhrases));
        // A page the administrator picks while it waits is the one that stays.
        transports->Last()->Fail(AdminFailure::ConnectionLost, "gone");
        // Possible because the debug page stays visible without a connection, which is why this
        // test opens with the switch. The remembered page must give way to this choice.
        window->Pages().setCurrentIndex(MainWindow::kDebug);
        QTRY_COMPARE(transports->made.size(), 3);
        transports->Last()->Deliver("VNTPIPE 1 OK");
        Receive(kServerState);
        QCOMPARE(window->Pages().currentIndex(), int(MainWindow::kDebug));
    }

    void theMinimumSizeFitsTheScreen() {
        Open();
        // The available geometry leaves out areas the desktop reserves, such as a task bar, so the
        // limit is tighter than the full screen.
        const QSize screen = window->screen()->availableGeometry().size();
        QVERIFY(window->minimumWidth() <= screen.width());
        QVERIFY(window->minimumHeight() <= screen.height());
    }

    void neverSmallerThanTheMinimum() {
        Open();
        QVERIFY(window->minimumWidth() >= MainWindow::kMinimumWidth);
        QVERIFY(window->minimumHeight() >= MainWindow::kMinimumHeight);
        // Asks for less than the window allows, so Qt holds it at its minimum. The comparison
        // therefore relies on a minimum of at least 400 by 300.
        window->resize(400, 300);
        QCOMPARE(window->size(), window->minimumSize());
        // Every page fits into the smallest window: none is squeezed below its layout's need.
        QTabWidget& pages = window->Pages();
        // The pages share one area in the tab widget, so the current page's size stands for all. A
        // page that has not been in front may not have been given its size yet.
        const QSize room = pages.currentWidget()->size();
        for (int page = 0; page < pages.count(); ++page) {
            const QSize needed = pages.widget(page)->minimumSizeHint();
            QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                     qPrintable(pages.widget(page)->objectName()));
        }
    }

    // At the window's first size, in each language, size, time and who saved a version show
    // whole, nothing needs scrolling sideways, and a file name too long for what is left keeps
    // the date and time at its end, with the whole name as its tool tip.
    void theHistoryShowsEachVersionsTimeAndAuthorAtTheFirstSize_data() {
        QTest::addColumn<int>("userLanguage");
        QTest::newRow("English") << 9;
        QTest::newRow("German") << 7;
    }
    void theHistoryShowsEachVersionsTimeAndAuthorAtTheFirstSize() {
        QFETCH(int, userLanguage);
        // Selected before the window is built, so the headings measured below are in this
        // language.
        language->SelectUserLanguage(userLanguage);
        Open();
        // Guards the measurements: they say something about the first size only if the window
        // really has the default width.
        QCOMPARE(window->width(), ManagerSettings::DefaultWidth);
        Connect();
        // Two versions, of which only the first is given an author; the second brings a
        // seven-digit size, so the size column is measured with a long number too. The last
        // message ends the list.
        Receive({"backup:phrases_2026.12.19 22-31-50.vtp.bak;39;2026.12.19 22-31-49",
                 "backupby:2026-12-19T22:31:49Z;2026-12-19T22:31:49Z;client;127.0.0.1;"
                 "OFFICE\\laptop\\erika",
                 "backup:phrases_2026.12.19 22-31-47.vtp.bak;1234567;2026.12.19 22-31-44",
                 "backupsend"});
        window->Pages().setCurrentWidget(&Find<QWidget>("PhrasesPage"));
        QTreeWidget& history = Find<QTreeWidget>("HistoryList");
        QTRY_COMPARE(history.topLevelItemCount(), 2);
        QCoreApplication::processEvents();
        const QHeaderView& header = *history.header();
        // Starts at 1 because column 0, the file name, may be cut and is checked separately below.
        for (int column = 1; column < history.columnCount(); ++column) {
            // The wider of the widest cell and the heading, so neither may be cut.
            const int needed =
                std::max(ColumnHint::Of(history, column), header.sectionSizeHint(column));
            QVERIFY2(header.sectionSize(column) >= needed,
                     qPrintable(history.headerItem()->text(column) + ": " +
                                QString::number(header.sectionSize(column)) + " < " +
                                QString::number(needed)));
        }
        QVERIFY(!history.horizontalScrollBar()->isVisible());

        const QString name = history.topLevelItem(0)->text(0);
        QCOMPARE(history.topLevelItem(0)->toolTip(0), name);
        const QFontMetrics metrics(history.font());
        // The cell's surroundings, measured as the column's hint less the bare text. This works
        // because both names are equally long apart from differences in digit widths.
        const int padding = ColumnHint::Of(history, 0) - metrics.horizontalAdvance(name);
        const QString shown =
            metrics.elidedText(name, history.textElideMode(), header.sectionSize(0) - padding);
        QVERIFY2(shown.endsWith("12.19 22-31-50.vtp.bak"), qPrintable(shown));  // day and time
        QCOMPARE(history.topLevelItem(0)->text(3), QString("OFFICE\\laptop\\erika"));
        QCOMPARE(history.topLevelItem(0)->toolTip(3), QString("OFFICE\\laptop\\erika (127.0.0.1)"));
    }

    // At the window's first size, in each language, with the columns shown at first and with the
    // File column as well, every heading and what typical clients show in their cells read
    // whole, and nothing needs scrolling sideways. A client ID is shown whole when the columns
    // are the first ones; one too long for its column keeps its workgroup and user, with the
    // whole ID as its tool tip.
    void theMonitorReadsWholeAtTheFirstSize_data() {
        QTest::addColumn<int>("userLanguage");
        QTest::addColumn<bool>("fileColumn");
        // Two languages, each without and with the File column, make four rows.
        for (const auto& [name, number] : {std::pair{"English", 9}, std::pair{"German", 7}}) {
            QTest::addRow("%s", name) << number << false;
            QTest::addRow("%s, File column shown", name) << number << true;
        }
    }
    void theMonitorReadsWholeAtTheFirstSize() {
        QFETCH(int, userLanguage);
        QFETCH(bool, fileColumn);
        language->SelectUserLanguage(userLanguage);
        Open();
        QCOMPARE(window->width(), ManagerSettings::DefaultWidth);
        Connect();
        const QString typical = "BUERO\\PC-EMPFANG\\anna", longer = "BUERO\\BUCHHALTUNG-2\\bernd";
        Receive({"cladd:192.168.178.200;1;1;" + typical + ";;8.0.130;950340;12.50;1;0;",
                 "cladd:192.168.178.201;1;0;" + longer + ";;8.1.0;3600;0;0;0;",
                 "cladd:10.0.0.7;1;1;BUERO\\laptop\\erika;;8.1.0;60;0;1;0;",
                 "cladd:;1;1;BUERO\\ws9\\dieter;;;;;0;1;", "getfilestats:0;BUERO\\laptop\\erika",
                 "clfile:" + typical + ";1", "clfile:" + longer + ";0"});
        window->Pages().setCurrentWidget(&Find<QWidget>("monitorPage"));
        // Uses the menu entry a user would choose, so the window's own reaction to the added
        // column is part of what is measured.
        if (fileColumn) Find<ColumnMenu>("columnMenu").ItemOf(ClientColumns::File)->trigger();
        auto& table = Find<QTableView>("clientsTable");
        auto& header = Find<ClientHeaderView>("clientsHeader");
        QTRY_COMPARE(table.model()->rowCount(), 4);
        QCoreApplication::processEvents();
        const QAbstractItemView& cells = table;  // the query is public in the base
        // Gathers every heading and column that is too narrow, so one failure names them all
        // instead of stopping at the first.
        QStringList cut;
        for (int type = 0; type < ClientColumns::Count; ++type) {
            if (header.isSectionHidden(type)) continue;
            const QString heading = table.model()->headerData(type, Qt::Horizontal).toString();
            // The stretching client column gives up its room first: beside the File column its
            // heading may be cut, and then its whole text is the heading's hint.
            const bool mayBeCut = fileColumn && type == ClientColumns::ComputerName;
            // A heading passes if it is shown whole. The one exception is the client column beside
            // the File column, which passes when its hint holds the full text.
            if (header.ShownText(type) != heading && !(mayBeCut && header.HintOf(type) == heading))
                cut << "heading " + header.ShownText(type);
            const int needed = cells.sizeHintForColumn(type);
            // The client column is left out here because its cells may be cut; the loop below
            // checks what stays readable in them.
            if (type != ClientColumns::ComputerName && header.sectionSize(type) < needed)
                cut << QStringLiteral("cells of %1: %2 < %3")
                           .arg(heading)
                           .arg(header.sectionSize(type))
                           .arg(needed);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
        QVERIFY(!table.horizontalScrollBar()->isVisible());

        const int width = header.sectionSize(ClientColumns::ComputerName);
        for (const QString& id : {typical, longer}) {
            // The row is looked up by the full ID, since the view's order need not be the order of
            // the messages.
            const QModelIndex cell =
                table.model()->index(ShownRowOf(table, id), ClientColumns::ComputerName);
            const QString shown = ShownCell::Of(table, cell, width);
            // Only the shorter ID, and only with the first columns, must be whole. In the other
            // cases the next check accepts a cut text that keeps three characters at each end
            // around the ellipsis.
            if (!fileColumn && id == typical) QCOMPARE(shown, id);
            // Cut in the middle: its start and its end (the user) stay.
            QVERIFY2(shown == id || (shown.startsWith(id.left(3)) && shown.endsWith(id.right(3)) &&
                                     shown.contains(u'…')),
                     qPrintable(shown));
            // Required for uncut IDs as well, so the tool tip does not depend on the column's
            // width.
            QCOMPARE(cell.data(Qt::ToolTipRole).toString(), id);
        }
    }

    void closingSavesLocationAndGeometry() {
        Open();
        Find<QLineEdit>("ServerEdit").setText("admin@ws3");
        window->resize(800, 600);
        window->close();
        // Reads the file afresh after closing, so the values compared are those that were stored
        // and not the window's own.
        const SettingsLoadResult loaded = settingsFile->Load({});
        QCOMPARE(loaded.settings.serverLocation, QString("admin@ws3"));
        QCOMPARE(loaded.settings.geometry.size(), QSize(800, 600));
    }

    void helpOpensTheDocumentationInTheUsersLanguage() {
        // Set before the window is created and removed after use, because the environment belongs
        // to the whole process and would reach later tests.
        qputenv("VANTOR_HELP_URL", "http://127.0.0.1:9/docs");
        UrlCatcher catcher;
        // Covers the http scheme only, so the address above has to use it. While registered, it
        // receives the address in place of a browser.
        QDesktopServices::setUrlHandler("http", &catcher, "Open");
        Open();
        QTest::mouseClick(&Find<QPushButton>("HelpBtn"), Qt::LeftButton);
        window->OpenHelp("update");
        // Both resets come before the comparison: a failing QCOMPARE returns at once and would
        // leave Qt holding a handler that no longer exists.
        QDesktopServices::unsetUrlHandler("http");
        qunsetenv("VANTOR_HELP_URL");
        QCOMPARE(catcher.opened,
                 (QList<QUrl>{QUrl("http://127.0.0.1:9/docs/docsnet8/09/netman.htm"),
                              QUrl("http://127.0.0.1:9/docs/docsnet8/09/netman.htm#update")}));
    }
};

// Creates the QApplication that widgets need and runs the slots. The moc file is included after it
// because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
