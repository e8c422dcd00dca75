// SPDX-License-Identifier: GPL-3.0-or-later
// The free-port search against the real vntserver whose TCP port the test holds: the server
// is asked to bind one port after another, then put back on its old port; cancelling and a
// lost connection end the search the same way.
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "manager/core/FreePortSearch.h"
#include "manager/core/ManagerSession.h"
#include "tests/manager/core/FakePrompts.h"
#include "tests/manager/integration/HeldPorts.h"
#include "tests/support/ServerProcess.h"

using namespace vnt;
using namespace vnt::manager;
using namespace std::chrono_literals;
using vnt::manager::test::FakePrompts;
using vnt::manager::test::HeldPorts;
using vnt::manager::test::OnPort;
using vnt::manager::test::WentBackAfterBinding;
using vnt::test::ServerOptions;
using vnt::test::ServerProcess;

namespace {

// Runs the free-port search over a live admin connection and checks both its signals and what the
// server did. Manager joins the parts: its members are built in the order declared, each from
// earlier ones, so that order must stay. The constructor only begins to connect; WaitUntilStarted
// has to succeed before a test reads the state or starts a search. Tests attach their spies and
// handlers before Start, because Trying can be emitted during that call.
struct Manager {
    explicit Manager(const ServerProcess& server)
        : connection(AdminConnection::DefaultTransports(server.PipePath())),
          session(connection, prompts, "8.1.0"),
          search(session) {
        session.ConnectPipe(".", false);
    }
    // Waits for isStartFinished as well, since right after connecting the state does not yet hold
    // the server's first answers, and the tests read tcpOk next.
    bool WaitUntilStarted() {
        return QTest::qWaitFor(
            [this] { return session.IsConnected() && session.State().isStartFinished; }, 10000);
    }
    FakePrompts prompts;
    AdminConnection connection;
    ManagerSession session;
    FreePortSearch search;
};

}  // namespace

class FreePortSearchTest : public QObject {
    Q_OBJECT

  private slots:
    void findsTheNextFreePortAndPutsTheServerBack_data() {
        // The number of ports in a row that are taken, counting the server's own.
        QTest::addColumn<int>("held");
        QTest::newRow("the next port is free") << 1;
        QTest::newRow("two ports held") << 2;
    }
    void findsTheNextFreePortAndPutsTheServerBack() {
        QFETCH(int, held);
        HeldPorts ports(held);
        ServerProcess server(OnPort(ports.busy));
        Manager manager(server);
        QVERIFY(manager.WaitUntilStarted());
        QVERIFY(!manager.session.State().tcpOk);
        QSignalSpy trying(&manager.search, &FreePortSearch::Trying);
        QSignalSpy finished(&manager.search, &FreePortSearch::Finished);
        // The search begins after the port passed in. With 40000 and 40001 held it tries 40001,
        // then 40002, which is free: two Trying signals for two held ports, the last one with
        // 40002.
        manager.search.Start(ports.busy);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished[0][0].toBool(), true);
        const int free = ports.busy + held;
        QCOMPARE(manager.search.LastTried(), free);
        QCOMPARE(trying.count(), held);
        QCOMPARE(trying.last()[0].toInt(), free);
        // The port found is only reported; the settings still have the old one.
        QCOMPARE(manager.session.State().oldSettings.tcpPort, ports.busy);
        // The server bound the free port, then went back to the one it had.
        QVERIFY(WentBackAfterBinding(server, free));
        // The status that tells of the failed bind on the old port can arrive after Finished, so
        // it is waited for.
        QVERIFY(QTest::qWaitFor([&] { return !manager.session.State().tcpOk; }, 5000));
    }

    void cancelPutsTheServerBackAtOnce() {
        HeldPorts ports(1);
        ServerProcess server(OnPort(ports.busy));
        Manager manager(server);
        QVERIFY(manager.WaitUntilStarted());
        QSignalSpy finished(&manager.search, &FreePortSearch::Finished);
        // The handler runs inside the Trying signal, so the search is cancelled while its first
        // port is being tried.
        connect(&manager.search, &FreePortSearch::Trying, &manager.search,
                [&manager] { manager.search.Cancel(); });
        manager.search.Start(ports.busy);
        // Checked without a wait: the first port has been tried by the time Start returns.
        QCOMPARE(manager.search.LastTried(), ports.busy + 1);
        QVERIFY(WentBackAfterBinding(server, ports.busy + 1));
        // Keeps events running for a while, so that a late Finished would be counted; a cancelled
        // search must not emit one.
        QTest::qWait(300);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(manager.session.State().oldSettings.tcpPort, ports.busy);
        QVERIFY(!manager.session.State().tcpOk);
    }

    void aServerThatDoesNotAnswerIsAskedAgainAfterTheTimeOut() {
        HeldPorts ports(1);
        ServerProcess server(OnPort(ports.busy));
        Manager manager(server);
        QVERIFY(manager.WaitUntilStarted());
        manager.search.SetStatusTimeout(1ms);  // shorter than any answer: every wait runs out
        QSignalSpy trying(&manager.search, &FreePortSearch::Trying);
        QSignalSpy finished(&manager.search, &FreePortSearch::Finished);
        manager.search.Start(ports.busy);
        QVERIFY(finished.wait(10000));
        // Waits that run out do not make the search give up; it still ends with a port.
        QVERIFY(finished[0][0].toBool());
        QVERIFY(trying.count() >= 2);  // ports were tried before the first answer came
    }

    void aLostConnectionEndsTheSearchWithoutAPort() {
        HeldPorts ports(1);
        // Held by pointer so that the handler below can destroy the server while the manager and
        // its search live on.
        auto server = std::make_unique<ServerProcess>(OnPort(ports.busy));
        Manager manager(*server);
        QVERIFY(manager.WaitUntilStarted());
        QSignalSpy finished(&manager.search, &FreePortSearch::Finished);
        // The server goes away during the first attempt, so its answer can no longer arrive and
        // the search has to notice the lost connection. The connection is single-shot because
        // there is only one server to end.
        connect(
            &manager.search, &FreePortSearch::Trying, &manager.search,
            [&server] { server.reset(); }, Qt::SingleShotConnection);
        manager.search.Start(ports.busy);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished[0][0].toBool(), false);
    }
};

// The search needs an event loop but no widgets, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(FreePortSearchTest)
#include "FreePortSearchTest.moc"
