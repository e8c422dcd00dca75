// SPDX-License-Identifier: GPL-3.0-or-later
// The server search against the real vntserver: its admin socket on this computer, its UDP
// discovery responder on loopback and its pipe bridge standing in for the SSH login. Every
// test points the discovery request at 127.0.0.1 ($VANTOR_DISCOVERY): nothing is broadcast.
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "manager/core/BridgeProcessTransport.h"
#include "manager/core/LocalSocketTransport.h"
#include "manager/core/ServerSearch.h"
#include "tests/support/ServerProcess.h"

using namespace vnt;
using namespace vnt::manager;
using namespace std::chrono_literals;
using vnt::test::ServerProcess;

namespace {

// No socket exists at this path, so the probe of "." fails and the search has to go on to the
// computers that answer discovery.
const std::filesystem::path kNoSocket = "/nonexistent/VantorPipe";

// "." → the admin socket at localSocket; any computer → the given bridge command run here.
AdminConnection::TransportFactory Transports(std::filesystem::path localSocket,
                                             std::vector<std::string> bridge,
                                             QStringList* probed = nullptr) {
    // The path, the command and the pointer are captured by value, so the factory can outlive this
    // call. The list behind probed is not copied and must live as long as the search does. It
    // records the server names in the order they are tried.
    return [=](const QString& server) -> AdminTransport* {
        if (probed) *probed << server;
        if (server == ".") return new LocalSocketTransport(localSocket);
        return new BridgeProcessTransport(bridge, server.toStdString());
    };
}

// The socket path is passed explicitly, so the bridge reaches this test's server and not one that
// may be installed on the machine.
std::vector<std::string> BridgeTo(const ServerProcess& server) {
    return {ServerProcess::Binary().string(), "pipe-bridge", "--pipe", server.PipePath().string()};
}

// The variable belongs to the whole process, so a value stays in force until the next call or
// until cleanupTestCase() removes it. Tests therefore call this before they start a search.
void AimDiscoveryAt(int udpPort) {
    qputenv("VANTOR_DISCOVERY", QByteArray("127.0.0.1:") + QByteArray::number(udpPort));
}

struct Outcome {
    // The spies connect here, so an Outcome has to be built before Start(); a signal emitted
    // earlier would not be counted.
    explicit Outcome(ServerSearch& search)
        : probing(&search, &ServerSearch::Probing),
          found(&search, &ServerSearch::Found),
          nothing(&search, &ServerSearch::NothingFound) {}
    // Spins the event loop until the first report. It returns true at once if the search has
    // already ended, and false after timeout milliseconds.
    bool WaitForEnd(int timeout = 10000) {
        return QTest::qWaitFor([this] { return Ends() > 0; }, timeout);
    }
    // Adds both kinds of report, so a search that ended twice, or in both ways, would give 2. Zero
    // means it has said nothing yet.
    int Ends() const { return found.count() + nothing.count(); }
    QSignalSpy probing, found, nothing;
};

}  // namespace

class ServerSearchTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs this before each test function and each data row, which undoes a target set by
    // the test before.
    void init() {
        // Loopback, at a port nobody answers on, unless a test aims it at a server.
        AimDiscoveryAt(vnt::test::FreeUdpPort());
    }
    void cleanupTestCase() { qunsetenv("VANTOR_DISCOVERY"); }

    void theServerOnThisComputerIsFoundAtOnce() {
        ServerProcess server;
        QStringList probed;
        // The bridge command "false" exits at once with an error, so a find in this test can only
        // come from the local socket.
        ServerSearch search(Transports(server.PipePath(), {"false"}, &probed));
        Outcome outcome(search);
        search.Start();
        QVERIFY(outcome.WaitForEnd(3000));
        QCOMPARE(outcome.found.count(), 1);
        QCOMPARE(outcome.found[0][0].toString(), QString("."));
        // No Probing signal is expected for the local socket, and the list holding only "." shows
        // that no other computer was tried after the find.
        QCOMPARE(outcome.probing.count(), 0);
        QCOMPARE(probed, QStringList{"."});
    }

    void aComputerThatAnswersIsFoundThroughTheBridge() {
        ServerProcess server;
        AimDiscoveryAt(server.UdpPort());
        QStringList probed;
        ServerSearch search(Transports(kNoSocket, BridgeTo(server), &probed));
        search.SetReplyWait(300ms);
        Outcome outcome(search);
        search.Start();
        QVERIFY(outcome.WaitForEnd());
        QCOMPARE(outcome.found.count(), 1);
        QCOMPARE(outcome.probing.count(), 1);
        // The name depends on the machine the test runs on, so it is taken from the Probing signal
        // and then compared with the other places where it has to appear.
        const QString name = outcome.probing[0][0].toString();
        QCOMPARE(outcome.probing[0][1].toString(), QString("127.0.0.1"));
        QCOMPARE(outcome.found[0][0].toString(), name);
        // The order matters: the local socket first, then the computer that answered, each tried
        // once and by its name, not its address.
        QCOMPARE(probed, (QStringList{".", name}));
        // The server's own log confirms that the request really reached it over UDP.
        QVERIFY(server.WaitForLog("UDP IN -> where_are_you:"));
    }

    void nothingFound_data() {
        QTest::addColumn<bool>("answered");  // a server answers the request, the probe hangs
        QTest::newRow("no answer") << false;
        QTest::newRow("the probe times out") << true;
    }
    void nothingFound() {
        QFETCH(bool, answered);
        ServerProcess server;
        if (answered) AimDiscoveryAt(server.UdpPort());
        // "sleep 30" starts but never answers as a server would. It also outlasts the 10 seconds
        // of WaitForEnd(), so its exit cannot be what ends the search in time; the 300 ms probe
        // time-out has to do that.
        ServerSearch search(Transports(kNoSocket, {"sleep", "30"}));
        search.SetReplyWait(300ms);
        search.SetProbeTimeout(300ms);
        Outcome outcome(search);
        search.Start();
        QVERIFY(outcome.WaitForEnd());
        QCOMPARE(outcome.nothing.count(), 1);
        QCOMPARE(outcome.found.count(), 0);
        // Both rows end in NothingFound, and this count tells them apart: with no answer there is
        // nobody to probe (0), with an answer one computer is probed before the time-out (1).
        QCOMPARE(outcome.probing.count(), answered ? 1 : 0);
    }

    void aManagerAlreadyConnectedHereIsNoFind() {
        ServerProcess server;
        // This transport takes the server's connection first. Waiting for Received makes sure the
        // server has dealt with it before the search starts; otherwise the search could get in
        // first and report a find.
        LocalSocketTransport holder(server.PipePath());
        QSignalSpy held(&holder, &AdminTransport::Received);
        holder.Open();
        QVERIFY(held.wait(3000));
        ServerSearch search(Transports(server.PipePath(), {"false"}));
        search.SetReplyWait(200ms);
        Outcome outcome(search);
        search.Start();
        QVERIFY(outcome.WaitForEnd());
        QCOMPARE(outcome.nothing.count(), 1);  // the server is busy: not a place to connect to
    }

    void aCancelDuringAHangingProbeEndsWithoutAReport() {
        ServerProcess server;
        AimDiscoveryAt(server.UdpPort());
        auto search = std::make_unique<ServerSearch>(Transports(kNoSocket, {"sleep", "30"}));
        search->SetReplyWait(200ms);
        search->SetProbeTimeout(400ms);
        Outcome outcome(*search);
        search->Start();
        QVERIFY(outcome.probing.wait(5000));
        QTest::qWait(50);  // the probe runs and hangs
        search->Cancel();
        // The probe would time out 400 ms after it began. The waits of 50 and 800 ms pass that
        // point, so a report from a time-out left running after Cancel() would be counted here.
        QTest::qWait(800);  // past the probe's time-out
        QCOMPARE(outcome.Ends(), 0);
    }

    void theOwnerMayDeleteTheSearchWhenItCancels() {
        ServerProcess server;
        AimDiscoveryAt(server.UdpPort());
        auto* search = new ServerSearch(Transports(kNoSocket, {"sleep", "30"}));
        search->SetReplyWait(200ms);
        bool ended = false;
        // As a dialog does on Esc while the computer is shown: cancel and go.
        connect(search, &ServerSearch::Probing, search, [search] {
            // Sender and receiver live in one thread, so this runs inside the emission of Probing.
            // The search is gone when the emit returns, and its code must not touch a member after
            // that.
            search->Cancel();
            delete search;
        });
        // These connections use the test as receiver, not the search, and write to a local flag
        // that can still be read after the search is deleted.
        connect(search, &ServerSearch::Found, this, [&ended] { ended = true; });
        connect(search, &ServerSearch::NothingFound, this, [&ended] { ended = true; });
        // QPointer turns null when the object is destroyed, so the deletion can be awaited without
        // touching the dangling pointer.
        QPointer<ServerSearch> watched(search);
        search->Start();
        QVERIFY(QTest::qWaitFor([&watched] { return watched.isNull(); }, 5000));
        QTest::qWait(300);
        QVERIFY(!ended);
    }

    void discoveryTargets_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");  // empty: not a target
        QTest::addColumn<int>("port");
        QTest::newRow("loopback") << "127.0.0.1:5000"
                                  << "127.0.0.1" << 5000;
        QTest::newRow("spaces") << " 10.0.0.255 : 1037 "
                                << "10.0.0.255" << 1037;
        QTest::newRow("no port") << "127.0.0.1"
                                 << "" << 0;
        QTest::newRow("port zero") << "127.0.0.1:0"
                                   << "" << 0;
        // 65536 is one above the largest 16-bit port. Cut to 16 bits it would become 0, so the
        // range has to be checked before the value is narrowed.
        QTest::newRow("port too large") << "127.0.0.1:65536"
                                        << "" << 0;
        QTest::newRow("a name") << "server.example:1037"
                                << "" << 0;
        // The colons of an IPv6 address cannot be told from the one before the port, so the text
        // is expected to be refused, not split at a guess.
        QTest::newRow("IPv6") << "::1:1037"
                              << "" << 0;
    }
    void discoveryTargets() {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QFETCH(int, port);
        const std::optional<DiscoveryTarget> target = ParseDiscoveryTarget(text);
        // An empty address column stands for "refused"; the port column of such a row is not
        // compared.
        QCOMPARE(target.has_value(), !address.isEmpty());
        if (target) {
            QCOMPARE(target->address.toString(), address);
            QCOMPARE(int(target->port), port);
        }
        // A chosen target overrides the broadcasts; one that cannot be read sends nowhere.
        qputenv("VANTOR_DISCOVERY", text.toUtf8());
        const QList<DiscoveryTarget> targets = DiscoveryTargets(kDefaultDiscoveryPort);
        QCOMPARE(targets.size(), target ? 1 : 0);
        if (target) QCOMPARE(targets[0], *target);
    }
};

QTEST_GUILESS_MAIN(ServerSearchTest)
#include "ServerSearchTest.moc"
