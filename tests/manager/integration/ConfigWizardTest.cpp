// SPDX-License-Identifier: GPL-3.0-or-later
// The manager's start against the real vntserver (offscreen): the saved location is tried, and
// the configuration wizard leads to a server location and a free TCP port when needed. The
// test answers each page of the wizard as an administrator would, through its controls, and
// holds TCP ports so that the server cannot bind them.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "manager/core/TextFormat.h"
#include "manager/core/TextIds.h"
#include "manager/gui/ConfigWizard.h"
#include "manager/gui/StdSpinEdit.h"
#include "tests/manager/integration/HeldPorts.h"
#include "tests/manager/integration/ManagerWindow.h"
#include "tests/support/ServerProcess.h"

using namespace vnt;
using namespace vnt::manager;
using namespace std::chrono_literals;
using vnt::manager::test::HeldPorts;
using vnt::manager::test::ManagerWindow;
using vnt::manager::test::OnPort;
using vnt::manager::test::TypeInto;
using vnt::manager::test::WentBackAfterBinding;
using vnt::test::ServerProcess;

namespace {

// Drives the real main window's start and the wizard it may open, checking which pages come up and
// what they say. Each test prepares a server and a saved location, then builds a Start, whose
// constructor sets the answering callback and calls ConnectAtStart. The checks that follow read
// Start::pages at once, so they rely on the wizard being over when that constructor returns. The
// callbacks report what they saw through variables captured by reference, which must therefore be
// declared before the Start. What remains afterwards is read from the window, its session, its
// recorded prompts and the server's files.
constexpr int kTimeout = 10000;

// Dereferences the lookup without a check, so the name must be the object name of a button the
// wizard has on some page.
QPushButton& Button(ConfigWizard& wizard, const char* name) {
    return *wizard.findChild<QPushButton*>(name);
}

// Finds the page first and the label inside it, so a label name has to be unique only within its
// page.
QString PageText(ConfigWizard& wizard, const char* page, const char* label) {
    return wizard.findChild<QWidget*>(page)->findChild<QLabel*>(label)->text();
}

// Starts the window and answers the wizard: each time it is shown, the page shown is recorded
// and answer(wizard, how many shown before) runs once the wizard is open.
struct Start {
    using Answer = std::function<void(ConfigWizard&, int shown)>;
    // The timeout and the watcher have to be set before ConnectAtStart, because the first page can
    // be shown during that call.
    Start(ManagerWindow& window, Answer answer) {
        window.window->SetStatusTimeout(3s);
        // The watcher captures this, so the Start object must live for as long as the window can
        // still show the wizard.
        window.window->SetWizardWatcher([this, answer](ConfigWizard& wizard) {
            // Taken before the page is added, so the first showing passes 0 to the answer and the
            // second passes 1.
            const int shown = int(pages.size());
            pages << wizard.Page();
            // A zero timer delays the answer until the event loop runs again, when the wizard can
            // react to clicks. With the wizard as context object, the call is dropped if the
            // wizard is destroyed first.
            QTimer::singleShot(0, &wizard, [&wizard, answer, shown] { answer(wizard, shown); });
        });
        window.window->ConnectAtStart();
    }
    // The pages in the order shown; a page that comes up twice is listed twice.
    QList<int> pages;
};

// Being connected is not enough: the admin connection also works while the TCP port is taken, and
// only tcpOk tells that the port was bound. The wait keeps events running, so the session can take
// in the server's answers.
bool ServerBound(ManagerWindow& window) {
    return QTest::qWaitFor(
        [&] { return window.session.IsConnected() && window.session.State().tcpOk; }, kTimeout);
}

}  // namespace

// Qt Test runs each private slot as a test of its own; a slot ending in _data supplies the rows
// for the slot of the same name without that ending.
class ConfigWizardTest : public QObject {
    Q_OBJECT

  private slots:
    void aWorkingLocationAndABoundServerShowNoWizard() {
        ServerProcess server;
        ManagerWindow window(server.PipePath());
        // The answer matters only if the test fails: a wizard that does appear is closed instead
        // of waiting for input, and its page in the list fails the next check.
        Start start(window, [](ConfigWizard& wizard, int) { wizard.reject(); });
        QVERIFY(start.pages.isEmpty());
        QVERIFY(ServerBound(window));
        QCOMPARE(window.window->Pages().currentIndex(), int(MainWindow::kMonitor));
    }

    void aFailingLocationLeadsToTheServerPageThenTheFinishPage() {
        ServerProcess server;
        ManagerWindow window(server.PipePath());
        window.LocationEdit().setText("nowhere");
        QString heading;
        Start start(window, [&](ConfigWizard& wizard, int shown) {
            // Only the first showing is the server page and gets a new location; the second is the
            // finish page, where pressing Next is all that is needed.
            if (shown == 0) {
                heading = PageText(wizard, "Page1", "ConLbl");
                QCOMPARE(wizard.GetServer(), QString("nowhere"));
                wizard.findChild<QWidget*>("Page1")
                    ->findChild<QLineEdit*>("ServerEdit")
                    ->setText(".");
            }
            Button(wizard, "NextBtn").click();
        });
        QCOMPARE(start.pages, (QList<int>{ConfigWizard::kServerPage, ConfigWizard::kFinishPage}));
        QCOMPARE(heading, window.language.TranslateStr(TextId::WizardServerNotFound));
        // The location typed into the wizard has replaced "nowhere" in the main window's own
        // field.
        QCOMPARE(window.LocationEdit().text(), QString("."));
        QVERIFY(ServerBound(window));
    }

    void anotherManagerConnectedIsSaidOnTheServerPage() {
        ServerProcess server;
        ManagerWindow other(server.PipePath());
        other.session.ConnectPipe(".", true);
        // The other manager must hold the connection before the second window starts, or that
        // window could connect first and no wizard would appear.
        QVERIFY(QTest::qWaitFor([&] { return other.session.IsConnected(); }, kTimeout));

        ManagerWindow window(server.PipePath());
        QString heading, detail;
        // Each flag starts with the value that fails its check below, so an answer that never runs
        // cannot pass.
        bool detailShown = false, closeBox = true, centred = false;
        Start start(window, [&](ConfigWizard& wizard, int) {
            heading = PageText(wizard, "Page1", "ConLbl");
            auto* explanation = wizard.findChild<QLabel*>("ConDetailLbl");
            detail = explanation->text();
            // Asks whether the label would show whenever the wizard does, so the result depends on
            // the label and its parents, not on the state of the window itself.
            detailShown = explanation->isVisibleTo(&wizard);
            closeBox = wizard.windowFlags().testFlag(Qt::WindowCloseButtonHint);
            centred =
                wizard.frameGeometry().center() == wizard.screen()->availableGeometry().center();
            wizard.reject();
        });
        QCOMPARE(start.pages, QList<int>{ConfigWizard::kServerPage});
        QCOMPARE(heading, window.language.TranslateStr(TextId::ManagerBusyHeading));
        QVERIFY(detailShown);
        QCOMPARE(detail, window.language.TranslateStr(TextId::ManagerBusy));
        QVERIFY(!closeBox);  // the wizard ends by its buttons
        QVERIFY(centred);    // on the screen, not on the window behind it
        QVERIFY(window.prompts.shown.isEmpty());
    }

    // A location where the SSH login is refused: page 1 shows again and says what to do; a
    // location with no server answering only shows page 1 again.
    void aLocationThatNeedsMendingIsExplained_data() {
        // The first column is what the bridge command writes to its error output, the second a
        // piece of text the page must then contain.
        QTest::addColumn<QString>("bridgeErrors");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("login refused") << "Permission denied (publickey)."
                                       << "ssh-copy-id admin@officeserver";
        QTest::newRow("host key not trusted") << "Host key verification failed."
                                              << "accept the key";
    }
    void aLocationThatNeedsMendingIsExplained() {
        QFETCH(QString, bridgeErrors);
        QFETCH(QString, explanation);
        // A shell command plays the bridge: it writes the row's text to standard error and ends
        // with 255, the status ssh uses for its own failures. The text stands in single quotes, so
        // a row must not contain an apostrophe.
        const std::string script = "echo '" + bridgeErrors.toStdString() + "' >&2; exit 255";
        ManagerWindow window(vnt::manager::test::kNoServerSocket, {"sh", "-c", script});
        window.LocationEdit().setText("admin@officeserver");
        QString told;
        Start start(window, [&told](ConfigWizard& wizard, int shown) {
            // Next tries the unchanged location once more, which fails the same way and brings the
            // server page back. The explanation is read at that second showing, and Cancel then
            // ends the loop.
            if (shown == 0) {
                Button(wizard, "NextBtn").click();
            } else {
                told = wizard.findChild<QLabel*>("ConDetailLbl")->text();
                Button(wizard, "CancelBtn").click();
            }
        });
        QCOMPARE(start.pages, (QList<int>{ConfigWizard::kServerPage, ConfigWizard::kServerPage}));
        QVERIFY(window.prompts.shown.isEmpty());  // told on the page, not in a box before it
        QVERIFY2(told.contains(explanation), qPrintable(told));
    }

    // A socket on this computer that may be another user's is told as such on page 1, with
    // what was found, and nothing about the admin group.
    void anUntrustedLocalSocketIsExplained() {
        QTemporaryDir open;
        // Qt's permission flags use one hexadecimal digit each for owner, current user, group and
        // others, so 0x7777 gives all of them read, write and execute.
        QVERIFY(QFile::setPermissions(open.path(), QFileDevice::Permissions(0x7777)));
        // The test itself puts nothing at this path; the refusal it expects is about the folder,
        // which anyone may write to.
        const std::filesystem::path socket = open.filePath("VantorPipe").toStdString();
        ManagerWindow window(socket);
        QString heading, told;
        Start start(window, [&](ConfigWizard& wizard, int) {
            heading = wizard.findChild<QLabel*>("ConLbl")->text();
            told = wizard.findChild<QLabel*>("ConDetailLbl")->text();
            Button(wizard, "CancelBtn").click();
        });
        QCOMPARE(start.pages, QList<int>{ConfigWizard::kServerPage});
        QCOMPARE(heading, window.language.TranslateStr(TextId::NotTrustedHeading));
        // The fragments are checked one by one, so a failure names the missing part; the second
        // contains the actual path, which differs from run to run.
        for (const QString& part :
             {QString("may belong to another user"),
              "(refusing the admin socket " + QString::fromStdString(socket.string()),
              QString("every user may write to its folder")})
            QVERIFY2(told.contains(part), qPrintable(part + " not in: " + told));
        QVERIFY2(!told.contains("usermod"), qPrintable(told));
        QVERIFY(window.prompts.shown.isEmpty());  // told on the page, not in a box before it
    }

    // Page 1's Search: the server on this computer fills in "."; nothing found says so.
    void thePageOneSearchFillsInTheServerFound_data() {
        QTest::addColumn<bool>("serverRuns");
        QTest::newRow("server on this computer") << true;
        QTest::newRow("no server") << false;
    }
    void thePageOneSearchFillsInTheServerFound() {
        QFETCH(bool, serverRuns);
        // Set before the window exists and removed after the wizard is over, so later tests in
        // this process do not inherit it. The address is on loopback, with a UDP port that was
        // free when asked for.
        qputenv("VANTOR_DISCOVERY", "127.0.0.1:" + QByteArray::number(vnt::test::FreeUdpPort()));
        // Declared before the window, so the server, if there is one, is destroyed after it.
        std::unique_ptr<ServerProcess> server;
        if (serverRuns) server = std::make_unique<ServerProcess>();
        ManagerWindow window(server ? server->PipePath() : vnt::manager::test::kNoServerSocket);
        window.LocationEdit().setText("nowhere");
        QString heading, location;
        Start start(window, [&](ConfigWizard& wizard, int) {
            // Page 2 has a SearchBtn too, so the button is looked up inside Page1. Heading and
            // location are read directly after the click, which means the search has to be
            // complete when click() returns.
            wizard.findChild<QWidget*>("Page1")->findChild<QPushButton*>("SearchBtn")->click();
            heading = PageText(wizard, "Page1", "ConLbl");
            location = wizard.GetServer();
            Button(wizard, "CancelBtn").click();
        });
        qunsetenv("VANTOR_DISCOVERY");
        // A search without a result leaves the location typed earlier as it was.
        QCOMPARE(location, serverRuns ? QString(".") : QString("nowhere"));
        const int expectedHeading =
            serverRuns ? TextId::WizardServerFound : TextId::WizardServerNotFound;
        QCOMPARE(heading, window.language.TranslateStr(expectedHeading));
        QCOMPARE(window.prompts.shown.size(), serverRuns ? 0 : 1);
        if (!serverRuns) QCOMPARE(window.prompts.shown[0].text, TextId::WizardNoServerFound);
    }

    // Closing the wizard (Alt+F4, the window manager's close) counts as Cancel.
    void closingTheWizardCancels() {
        ManagerWindow window(vnt::manager::test::kNoServerSocket);
        Start start(window, [](ConfigWizard& wizard, int) { wizard.close(); });
        QCOMPARE(start.pages, QList<int>{ConfigWizard::kServerPage});
        QVERIFY(!window.session.IsConnected());
        // After a cancelled wizard the main window stands on its server page, not on the monitor
        // page a working start leads to.
        QCOMPARE(window.window->Pages().currentIndex(), int(MainWindow::kServer));
    }

    void anUnboundServerAsksForAnotherPort() {
        HeldPorts ports(1);
        // The port is already held when the server starts, so it runs and answers on its admin
        // pipe but cannot bind TCP.
        ServerProcess server(OnPort(ports.busy));
        ManagerWindow window(server.PipePath());
        // Both start with the values that fail the checks below, in case the answer never runs.
        bool nextWithBusyPort = true, nextWithOtherPort = false;
        QString heading;
        Start start(window, [&](ConfigWizard& wizard, int) {
            heading = PageText(wizard, "Page2", "CapLabel2");
            auto& port = *wizard.findChild<StdSpinEdit*>("PortEdit");
            // Read before typing: the field still has the busy port, for which Next is disabled.
            // Typing the port after it, 40001 if 40000 is busy, must enable Next.
            nextWithBusyPort = Button(wizard, "NextBtn").isEnabled();
            TypeInto(port, QString::number(ports.busy + 1));
            nextWithOtherPort = Button(wizard, "NextBtn").isEnabled();
            Button(wizard, "CancelBtn").click();
        });
        QCOMPARE(start.pages, QList<int>{ConfigWizard::kPortPage});
        QCOMPARE(heading, FormatText(window.language.TranslateStr(TextId::WizardPortBusy),
                                     {QString::number(ports.busy)}));
        QVERIFY(!nextWithBusyPort);
        QVERIFY(nextWithOtherPort);
        // Cancelling the port page changes nothing on the server: the manager stays connected and
        // TCP stays unbound.
        QVERIFY(window.session.IsConnected());
        QVERIFY(!window.session.State().tcpOk);
    }

    // Page 2's Search finds the next port free and puts the server back; page 3 shows the
    // port, Back returns to page 2 (rows: with and without a detour), Next applies the port.
    void theFreePortSearchFindsAPortThatNextApplies_data() {
        QTest::addColumn<bool>("backOnce");
        QTest::newRow("straight") << false;
        QTest::newRow("back from page 3 once") << true;
    }
    void theFreePortSearchFindsAPortThatNextApplies() {
        QFETCH(bool, backOnce);
        HeldPorts ports(1);
        ServerProcess server(OnPort(ports.busy));
        ManagerWindow window(server.PipePath());
        // HeldPorts has checked that the port after the held one could be bound, so the search
        // should stop there: with 40000 held, at 40001.
        const int free = ports.busy + 1;
        QString found;
        Start start(window, [&](ConfigWizard& wizard, int) {
            if (wizard.Page() == ConfigWizard::kPortPage) {
                wizard.findChild<QWidget*>("Page2")->findChild<QPushButton*>("SearchBtn")->click();
            } else if (wizard.Page() == ConfigWizard::kPortFoundPage) {
                found = PageText(wizard, "Page3", "FoundLbl");
                // The mark on the button remembers that page 3 was already answered, which works
                // because the same wizard object is shown each time. It is read before it is set:
                // in the detour row the first visit finds no mark and goes back, the second finds
                // it and goes on.
                const bool back = backOnce && !Button(wizard, "PrevBtn").property("used").toBool();
                Button(wizard, "PrevBtn").setProperty("used", true);
                Button(wizard, back ? "PrevBtn" : "NextBtn").click();
            } else {
                Button(wizard, "NextBtn").click();
            }
        });
        // The straight row gives three pages; the detour repeats the port and found pages before
        // the finish page, which makes five.
        QList<int> expected{ConfigWizard::kPortPage, ConfigWizard::kPortFoundPage};
        if (backOnce) expected << ConfigWizard::kPortPage << ConfigWizard::kPortFoundPage;
        expected << ConfigWizard::kFinishPage;
        QCOMPARE(start.pages, expected);
        QCOMPARE(found, FormatText(window.language.TranslateStr(TextId::WizardPortFound),
                                   {QString::number(free)}));
        QVERIFY(ServerBound(window));
        // The leading line break keeps a key that merely ends in Port=, such as UDPPort=, from
        // matching.
        QVERIFY(server.ReadConfig().find("\nPort=" + std::to_string(free)) != std::string::npos);
        QCOMPARE(window.session.State().edited.tcpPort, free);
    }

    // Cancel in the port-search dialog: the server goes back to its port, and page 2 shows it
    // again with the last port tried in the field.
    void cancellingThePortSearchPutsTheServerBack() {
        HeldPorts ports(1);
        ServerProcess server(OnPort(ports.busy));
        ManagerWindow window(server.PipePath());
        int shownPort = 0;
        Start start(window, [&](ConfigWizard& wizard, int shown) {
            // The second showing comes after the cancelled search; it only reads the port field
            // and ends the wizard.
            if (shown > 0) {
                shownPort = wizard.findChild<StdSpinEdit*>("PortEdit")->Position();
                Button(wizard, "CancelBtn").click();
                return;
            }
            // Queued before Search is clicked, so it fires in the event loop of the dialog which
            // that click opens. Queued after the click, it would come too late to cancel anything.
            QTimer::singleShot(0, [] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->objectName() == "SearchPortDlg" && top->isVisible())
                        top->findChild<QPushButton*>("CancelBtn")->click();
            });
            wizard.findChild<QWidget*>("Page2")->findChild<QPushButton*>("SearchBtn")->click();
        });
        QCOMPARE(start.pages, (QList<int>{ConfigWizard::kPortPage, ConfigWizard::kPortPage}));
        QCOMPARE(shownPort, ports.busy + 1);
        QVERIFY(WentBackAfterBinding(server, ports.busy + 1));
        // Back on its old port, which the test still holds, the server is unbound again.
        QVERIFY(!window.session.State().tcpOk);
    }
};

// Creates a QApplication, which widgets need. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(ConfigWizardTest)
#include "ConfigWizardTest.moc"
