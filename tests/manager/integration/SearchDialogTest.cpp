// SPDX-License-Identifier: GPL-3.0-or-later
// The server search dialog and the Server page's Autosearch against the real vntserver: its
// admin socket on this computer, its discovery responder on loopback. Every test aims the
// discovery request at 127.0.0.1 ($VANTOR_DISCOVERY): nothing is broadcast.
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "manager/core/ServerSearch.h"
#include "manager/core/TextIds.h"
#include "manager/gui/SearchDialog.h"
#include "tests/manager/core/FakePrompts.h"
#include "tests/manager/integration/ManagerWindow.h"
#include "tests/support/ServerProcess.h"

using namespace vnt;
using namespace vnt::manager;
using namespace std::chrono_literals;
using vnt::manager::test::FakePrompts;
using vnt::manager::test::ManagerWindow;
using vnt::manager::test::Transports;
using vnt::test::ServerProcess;

namespace {

// Runs the search dialog alone and then through the main window's Autosearch button. The transport
// factory decides what a search can reach: "." leads to a real or a missing socket, another
// computer to a bridge command that fails or hangs. The discovery port is shared through the
// environment and must be set before a search begins. Dialogs run their own event loop, so a test
// continues only when the search has ended.
constexpr int kTimeout = 10000;
const std::filesystem::path& kNoSocket = vnt::manager::test::kNoServerSocket;

void AimDiscoveryAt(int udpPort) {
    qputenv("VANTOR_DISCOVERY", QByteArray("127.0.0.1:") + QByteArray::number(udpPort));
}

}  // namespace

class SearchDialogTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs before each test function and aims at a free port, where no responder is expected; a
    // test that wants an answer aims again itself.
    void init() { AimDiscoveryAt(vnt::test::FreeUdpPort()); }
    void cleanupTestCase() { qunsetenv("VANTOR_DISCOVERY"); }

    void theServerOnThisComputerIsAcceptedAsThisComputer() {
        ServerProcess server;
        SearchDialog dialog(Transports(server.PipePath(), {"false"}));
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.FoundServer(), QString("."));
    }

    void nothingFoundEndsWithAbort() {
        SearchDialog dialog(Transports(kNoSocket, {"false"}));
        // Shortens the wait for discovery replies, which would otherwise run its full default
        // length with nobody answering.
        dialog.Search().SetReplyWait(200ms);
        // An empty search ends with a result of its own, distinct from the Rejected that Esc
        // gives.
        QCOMPARE(dialog.exec(), int(SearchDialog::kAbort));
        QVERIFY(dialog.FoundServer().isEmpty());
    }

    // A computer answers discovery but its probe hangs: the dialog shows it by name and
    // address; Esc ends with Cancel and nothing of the search follows.
    void escapeDuringAHangingProbeCancels() {
        ServerProcess server;
        AimDiscoveryAt(server.UdpPort());
        // The missing socket keeps the search from ending at this computer, and "sleep 30" is a
        // bridge that starts but never answers.
        SearchDialog dialog(Transports(kNoSocket, {"sleep", "30"}));
        dialog.Search().SetReplyWait(200ms);
        dialog.Search().SetProbeTimeout(1500ms);
        QSignalSpy found(&dialog.Search(), &ServerSearch::Found);
        QSignalSpy nothing(&dialog.Search(), &ServerSearch::NothingFound);
        auto* computer = dialog.findChild<QLabel*>("sCompLbl");
        QString shown;
        // exec blocks until the dialog closes, so the key press is queued beforehand and runs
        // inside the dialog's own event loop.
        QTimer::singleShot(0, &dialog, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!computer->text().isEmpty(), kTimeout);
            shown = computer->text();
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        // The label holds name and address joined by a colon; only the address is known in
        // advance.
        QVERIFY2(shown.endsWith(":127.0.0.1"), qPrintable(shown));
        // The probe would time out after 1500 ms; waiting 2000 ms shows that a cancelled search
        // does not report a result late.
        QTest::qWait(2000);  // past the probe time-out
        QCOMPARE(found.count() + nothing.count(), 0);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void autosearchConnectsToTheServerFound() {
        ServerProcess server;
        ManagerWindow window(server.PipePath());
        // Any other text will do: it shows that the search replaces the location by ".".
        window.LocationEdit().setText("elsewhere");
        QVERIFY(window.AutoSearchButton().isEnabled());
        // The click returns only after the search is over, so the location can be read at once;
        // the connection follows later and has to be awaited.
        window.AutoSearchButton().click();
        QCOMPARE(window.LocationEdit().text(), QString("."));
        QTRY_VERIFY_WITH_TIMEOUT(window.session.IsConnected(), kTimeout);
        QVERIFY(!window.AutoSearchButton().isEnabled());
        QVERIFY(window.prompts.asked.isEmpty());
    }

    void autosearchOffersToSearchAgainWhenNothingIsFound_data() {
        QTest::addColumn<int>("searchesAgain");
        QTest::newRow("declined") << 0;
        QTest::newRow("once again, then declined") << 1;
    }
    void autosearchOffersToSearchAgainWhenNothingIsFound() {
        QFETCH(int, searchesAgain);
        ManagerWindow window(kNoSocket);
        // Yes to the first searchesAgain questions.
        window.prompts.whileAsked = [&] {
            // The list already includes the question being answered. With searchesAgain 1, the
            // first question gives 1 <= 1, yes, and the second 2 <= 1, no: two questions in all.
            // With 0 the first is declined.
            window.prompts.answer = window.prompts.asked.size() <= searchesAgain;
        };
        window.AutoSearchButton().click();
        QCOMPARE(window.prompts.asked.size(), searchesAgain + 1);
        for (const FakePrompts::Shown& question : window.prompts.asked) {
            QCOMPARE(question.caption, TextId::NoticeCaption);
            QCOMPARE(question.text, TextId::NoServerFound);
            QCOMPARE(question.arguments, QStringList{QString::number(TextId::SearchAgainQuestion)});
        }
        QVERIFY(!window.session.IsConnected());
    }
    void autosearchSaysWhenAnotherManagerHoldsTheServerHere() {
        ServerProcess server;
        ManagerWindow other(server.PipePath());
        other.session.ConnectPipe(".", true);
        // The other manager must hold the server before the search starts, or this window could
        // take the place itself.
        QTRY_VERIFY_WITH_TIMEOUT(other.session.IsConnected(), kTimeout);
        ManagerWindow window(server.PipePath());
        window.AutoSearchButton().click();
        QVERIFY(window.prompts.asked.isEmpty());  // no "search again?": it is here, but busy
        QCOMPARE(window.prompts.shown.size(), 1);
        QCOMPARE(window.prompts.shown[0].text, TextId::ManagerBusy);
        QVERIFY(!window.session.IsConnected());
    }
};

// Unlike a guiless main, this one provides the application object that widgets need.
QTEST_MAIN(SearchDialogTest)
#include "SearchDialogTest.moc"
