// SPDX-License-Identifier: GPL-3.0-or-later
// The connection and the session around it, over a fake transport: handshake, the initial
// batch, reassembly, refused commands, damaged frames, BUSY and reconnection.
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "client/admin/ServerState.h"
#include "common/PipeKey.h"
#include "manager/core/ManagerSession.h"
#include "manager/core/ServerLocation.h"
#include "tests/manager/core/FakePrompts.h"
#include "tests/manager/core/FakeTransport.h"

using namespace vnt;
using namespace vnt::manager;
using namespace vnt::manager::test;
using namespace std::chrono_literals;

namespace {

// Plays the server's side against the manager's connection and session: tests hand bytes or
// failures to a fake transport, then look at the commands written, the signals raised and the
// state the session keeps. Each connect or retry makes another transport, so the number made
// counts the attempts. Arriving frames raise a signal at once, but the client list and the
// settings follow only after HandlePending, which the tests call themselves. One test leaves the
// fakes aside and starts a shell script where ssh would run.
const QString kVersion = "8.1.0";
const QByteArray kOk = "VNTPIPE 1 OK";
const QByteArray kBusy = "VNTPIPE 1 BUSY";

// The expected commands come from InitialQueries with the version the session also gets. So the
// tests check when the batch is sent, in what order and that nothing else goes with it, not the
// wording of the queries.
QStringList InitialBatch() {
    QStringList batch;
    for (const std::string& query : InitialQueries(kVersion.toStdString()))
        batch << QString::fromStdString(query);
    return batch;
}

}  // namespace

// Qt Test calls init before and cleanup after each test function, and again for each data row, so
// no row sees the connection, prompts or transports of another.
class AdminConnectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeTransports> transports;
    std::unique_ptr<AdminConnection> connection;
    std::unique_ptr<FakePrompts> prompts;
    std::unique_ptr<ManagerSession> session;

    // Connects with messages allowed and completes the handshake. The transport's written list
    // then already holds the initial batch, so a test that checks later commands clears it first.
    FakeTransport* ConnectedTransport() {
        session->ConnectPipe(".", false);
        FakeTransport* transport = transports->Last();
        transport->Deliver(kOk);
        return transport;
    }

  private slots:
    void init() {
        transports = std::make_unique<FakeTransports>();
        connection = std::make_unique<AdminConnection>(transports->Factory());
        // Retries wait 10 ms here, so a test can sit through several of them in a short wait.
        connection->SetReconnectInterval(10ms);
        prompts = std::make_unique<FakePrompts>();
        session = std::make_unique<ManagerSession>(*connection, *prompts, kVersion);
    }
    void cleanup() {
        // The session was built on references to the connection and the prompts, so it has to go
        // first.
        session.reset();
        connection.reset();
        transports.reset();
        prompts.reset();
    }

    void theInitialBatchFollowsTheHandshake() {
        QSignalSpy connected(connection.get(), &AdminConnection::Connected);
        QSignalSpy logCleared(session.get(), &ManagerSession::ServerLogCleared);
        // The escaped text is two backslashes and a dot. It must reach the transport as a plain
        // dot, the name for this computer.
        session->ConnectPipe("\\\\.", true);
        QCOMPARE(transports->servers, QStringList{"."});
        FakeTransport* transport = transports->Last();
        QVERIFY(!session->SendCommand("getport"));  // not connected yet: dropped
        QCOMPARE(connected.count(), 0);
        transport->Deliver(kOk + "");
        QCOMPARE(connected.count(), 1);
        QCOMPARE(logCleared.count(), 1);
        QVERIFY(connection->IsConnected());
        // An exact match also shows that the getport refused before the handshake was not kept and
        // sent later.
        QCOMPARE(transport->written, InitialBatch());
        QCOMPARE(session->State().curServer, QString("."));
        QCOMPARE(session->State().hintStatus, int(kHintChangesPending));
    }

    void aLongFrameInSeveralReadsIsDecodedOnce_data() {
        // The same frame is cut into pieces of this size. It is longer than 3000 bytes, so 7-byte
        // reads mean more than 400 deliveries.
        QTest::addColumn<int>("readSize");
        QTest::newRow("1000-byte reads") << 1000;
        QTest::newRow("7-byte reads") << 7;
        QTest::newRow("all but the last byte") << 3999;
    }
    void aLongFrameInSeveralReadsIsDecodedOnce() {
        QFETCH(int, readSize);
        FakeTransport* transport = ConnectedTransport();
        QSignalSpy received(connection.get(), &AdminConnection::MessagesReceived);
        const QString message = "addlog:" + QString(2993, u'x');  // 3000 characters
        const QByteArray frame = ServerFrames({message});
        QVERIFY(frame.size() > 3000);
        // The last piece may be shorter than readSize, since mid() stops at the end of the data.
        for (qsizetype at = 0; at < frame.size(); at += readSize)
            transport->Deliver(frame.mid(at, readSize));
        // Incomplete pieces must raise no signal: only the one that completes the frame does.
        QCOMPARE(received.count(), 1);
        const auto messages = received[0][0].value<std::vector<std::string>>();
        // QCOMPARE leaves the function on a mismatch, so messages[0] is not reached with an empty
        // list.
        QCOMPARE(messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(messages[0]), message);
    }

    void threeFramesOfOneChunkComeInOrder() {
        FakeTransport* transport = ConnectedTransport();
        QSignalSpy received(connection.get(), &AdminConnection::MessagesReceived);
        // All three frames arrive in one read and are passed on as one signal with three messages,
        // not as three signals.
        transport->Deliver(ServerFrames({"getport:1", "getudpport:2", "getfile:/x"}));
        QCOMPARE(received.count(), 1);
        QCOMPARE(received[0][0].value<std::vector<std::string>>(),
                 (std::vector<std::string>{"getport:1", "getudpport:2", "getfile:/x"}));
        // The signal has already come, but the state is filled from the replies only here.
        session->Replies().HandlePending();
        QCOMPARE(session->State().oldSettings.udpPort, 2);
        QCOMPARE(session->State().edited.location, QString("/x"));
    }

    void commandsBeyondTheServersLimitAreRefused_data() {
        QTest::addColumn<int>("pathLength");
        QTest::addColumn<bool>("sent");
        QTest::newRow("a usual path") << 60 << true;
        // The command word with its colon takes 8 characters, so 262 makes a command of 270, the
        // longest accepted. The next row makes 308 and is refused.
        QTest::newRow("the longest that fits") << 262 << true;
        QTest::newRow("too long") << 300 << false;
        QTest::newRow("far too long") << 5000 << false;
    }
    void commandsBeyondTheServersLimitAreRefused() {
        QFETCH(int, pathLength);
        QFETCH(bool, sent);
        FakeTransport* transport = ConnectedTransport();
        // Drops the initial batch, so that the list holds just what this command adds.
        transport->written.clear();
        QSignalSpy refused(connection.get(), &AdminConnection::CommandRefused);
        const QString command = "setfile:" + QString(pathLength, u'p');
        QCOMPARE(session->SendCommand(command), sent);
        QCOMPARE(refused.count(), sent ? 0 : 1);
        // A refused command is not sent in part either: nothing at all reaches the transport.
        QCOMPARE(transport->written, sent ? QStringList{command} : QStringList{});
        QVERIFY(connection->IsConnected());
    }

    void aDamagedFrameEndsTheConnectionAndItReconnects() {
        FakeTransport* first = ConnectedTransport();
        first->Deliver(ServerFrames({"cladd:1.1.1.1;1;1;WG\\a;;8.1.0;0;0;1;0;"}));
        session->Replies().HandlePending();
        QCOMPARE(session->Clients().rowCount(), 1);
        QSignalSpy lost(connection.get(), &AdminConnection::ConnectionLost);
        // One unreadable frame is enough. The connection is given up, the client list emptied and
        // the transport closed, all before Deliver returns.
        first->Deliver("\"QUJDREVG\"\n");
        QCOMPARE(lost.count(), 1);
        QVERIFY(!connection->IsConnected());
        QCOMPARE(session->Clients().rowCount(), 0);
        QVERIFY(first->closed);
        QCOMPARE(transports->made.size(), 2);  // the first retry is made at once
        QVERIFY(prompts->shown.isEmpty());     // silently
        transports->Last()->Deliver(kOk);
        QVERIFY(connection->IsConnected());
        // The new connection starts with the full batch again, because the clients and settings
        // known from the old one may be out of date.
        QCOMPARE(transports->Last()->written, InitialBatch());
    }

    void aLostConnectionIsRetriedUntilTheServerIsBack() {
        FakeTransport* first = ConnectedTransport();
        first->Fail(AdminFailure::ConnectionLost, "the server closed the connection");
        // The first retry follows the loss directly. Later ones wait for the timer, which is why
        // QTRY_COMPARE, with its running event loop, is used from here on.
        QCOMPARE(transports->made.size(), 2);
        transports->Last()->Fail(AdminFailure::NoServer, "no server");
        QTRY_COMPARE(transports->made.size(), 3);
        transports->Last()->Fail(AdminFailure::NoServer, "no server");
        QTRY_COMPARE(transports->made.size(), 4);
        transports->Last()->Deliver(kOk);
        QVERIFY(connection->IsConnected());
        QVERIFY(prompts->shown.isEmpty());
        // Five retry intervals, enough for a timer left running to show itself as a fifth
        // transport.
        QTest::qWait(50);
        QCOMPARE(transports->made.size(), 4);  // no attempts once connected
    }

    void aReconnectionStopsAtAFailureRetryingCannotFix_data() {
        // Enum values travel through the data table as int and are cast back where they are used.
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("retried");  // true: silent retries go on, nothing is shown
        QTest::newRow("login refused") << int(AdminFailure::NotAllowed) << false;
        QTest::newRow("vntserver missing") << int(AdminFailure::NotInstalled) << false;
        QTest::newRow("host unreachable") << int(AdminFailure::ConnectionLost) << true;
        QTest::newRow("no server yet") << int(AdminFailure::NoServer) << true;
    }
    void aReconnectionStopsAtAFailureRetryingCannotFix() {
        QFETCH(int, failure);
        QFETCH(bool, retried);
        QSignalSpy failed(connection.get(), &AdminConnection::ConnectFailed);
        // The handshake has to succeed once, so that the failure below meets a reconnection and
        // not a first connect, which is not retried after such failures.
        session->ConnectPipe("anna@srv1", true);
        transports->Last()->Deliver(kOk);
        transports->Last()->Fail(AdminFailure::ConnectionLost, "the connection ended");
        QCOMPARE(transports->made.size(), 2);
        transports->Last()->Fail(static_cast<AdminFailure>(failure), "what to do");
        // Six retry intervals. With retries going on there must be a third transport by then,
        // otherwise the count stays at 2.
        QTest::qWait(60);
        QCOMPARE(transports->made.size() > 2, retried);
        QCOMPARE(connection->IsReconnecting(), retried);
        // ConnectFailed is raised only when the retries end. While they go on, the failure stays
        // inside the connection.
        QCOMPARE(failed.count(), retried ? 0 : 1);
        // The user sees it although the first connect was silent: nothing else will tell.
        QCOMPARE(prompts->shown.size(), retried ? 0 : 1);
        if (!retried) QCOMPARE(prompts->shown[0].arguments, QStringList{"what to do"});
    }

    void aBusyServerIsRetriedSilently() {
        QSignalSpy failed(connection.get(), &AdminConnection::ConnectFailed);
        session->ConnectPipe(".", false);
        // Busy differs from the other failures of a first connect: it is reported once, as the
        // user asked for this attempt, and then retried all the same.
        transports->Last()->Deliver(kBusy);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed[0][0].value<AdminFailure>(), AdminFailure::Busy);
        QCOMPARE(prompts->shown.size(), 1);  // the interactive attempt tells the user
        QTRY_COMPARE(transports->made.size(), 2);
        transports->Last()->Deliver(kBusy);
        QTRY_COMPARE(transports->made.size(), 3);
        // The second busy answer came from a silent retry, so neither the signal nor the prompt
        // may be repeated.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(prompts->shown.size(), 1);
        transports->Last()->Deliver(kOk);
        QVERIFY(connection->IsConnected());
    }

    void anIncompatibleServerIsNotReconnected() {
        // Has to be set before HandlePending, which works off the message that needs the answer.
        prompts->answer = false;
        FakeTransport* transport = ConnectedTransport();
        transport->Deliver(ServerFrames({"notcompatible"}));
        session->Replies().HandlePending();
        QVERIFY(!connection->IsConnected());
        QVERIFY(!connection->IsReconnecting());
        // Five retry intervals without a second transport: this end counts as wanted, not as a
        // lost connection.
        QTest::qWait(50);
        QCOMPARE(transports->made.size(), 1);
    }

    void connectFailuresAreShownOnlyWhenAsked_data() {
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("text");  // -1: nothing shown, 0: the description
        // A missing server has a text of its own, number 600, while the next two rows show the
        // description that came with the failure.
        QTest::newRow("no server") << int(AdminFailure::NoServer) << false << 600;
        QTest::newRow("not allowed") << int(AdminFailure::NotAllowed) << false << 0;
        QTest::newRow("host unreachable") << int(AdminFailure::ConnectionLost) << false << 0;
        QTest::newRow("silent") << int(AdminFailure::NoServer) << true << -1;
    }
    // A first connect that fails is not retried. It is shown unless silent was asked for, but its
    // description is kept either way until a connect succeeds.
    void connectFailuresAreShownOnlyWhenAsked() {
        QFETCH(int, failure);
        QFETCH(bool, silent);
        QFETCH(int, text);
        session->ConnectPipe("host1", silent);
        QCOMPARE(transports->servers, QStringList{"host1"});
        transports->Last()->Fail(static_cast<AdminFailure>(failure), "why");
        QCOMPARE(session->LastConnectFailure(), QString("why"));  // for the window, also silent
        QCOMPARE(prompts->shown.size(), text < 0 ? 0 : 1);
        if (text >= 0) {
            QCOMPARE(prompts->shown[0].caption, 601);
            QCOMPARE(prompts->shown[0].text, text);
            if (text == 0) QCOMPARE(prompts->shown[0].arguments, QStringList{"why"});
        }
        // Three retry intervals, to show that no timer was started.
        QTest::qWait(30);
        QCOMPARE(transports->made.size(), 1);  // no retries after a failed connect
        // A completed handshake has to clear the stored description, or the window would go on
        // showing a failure that is over.
        session->ConnectPipe("host1", silent);
        transports->Last()->Deliver(kOk);
        QCOMPARE(session->LastConnectFailure(), QString());
    }

    void connectingElsewhereForgetsTheOldServersClients() {
        FakeTransport* first = ConnectedTransport();
        first->Deliver(ServerFrames({"cladd:1.1.1.1;1;1;WG\\a;;8.1.0;0;0;1;0;"}));
        session->Replies().HandlePending();
        QCOMPARE(session->Clients().rowCount(), 1);
        // The other server has not answered yet. Closing the old transport and emptying the list
        // must not wait for its handshake.
        session->ConnectPipe("other", true);
        QVERIFY(first->closed);
        QCOMPARE(session->Clients().rowCount(), 0);
        QCOMPARE(transports->servers, (QStringList{".", "other"}));
    }

    void serverLocations_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("valid");
        QTest::newRow("this computer") << "." << true;
        QTest::newRow("host") << "srv-1.office_lan" << true;
        QTest::newRow("user at host") << "admin@10.0.0.5" << true;
        // The location ends up on ssh's command line, where a leading hyphen would make it an
        // option. The next row checks the same for the user part.
        QTest::newRow("an ssh option") << "-oProxyCommand=touch" << false;
        QTest::newRow("user that is an option") << "-l@host" << false;
        QTest::newRow("blank inside") << "srv 1" << false;
        QTest::newRow("shell text") << "srv;reboot" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("two at signs") << "a@b@c" << false;
    }
    void serverLocations() {
        QFETCH(QString, location);
        QFETCH(bool, valid);
        QCOMPARE(IsServerLocation(location), valid);
        QSignalSpy failed(connection.get(), &AdminConnection::ConnectFailed);
        // The rule is also checked through a real connect: an invalid location makes no transport
        // at all and is reported as Usage, even when silent.
        session->ConnectPipe(location, true);
        QCOMPARE(transports->made.size(), valid ? 1 : 0);
        QCOMPARE(failed.count(), valid ? 0 : 1);
        if (!valid) QCOMPARE(failed[0][0].value<AdminFailure>(), AdminFailure::Usage);
    }

    void connectionOptionsAsTheOtherProgramsTakeThem() {
        // The environment is set first to show the order of preference: a path given with --pipe
        // wins, and without the option the variable is used.
        qputenv("VANTOR_PIPE", "/tmp/from-env");
        qunsetenv("VANTOR_PIPE_KEY");
        QCOMPARE(ApplyConnectionOptions({"vntmanager", "--pipe", "/tmp/given"}),
                 std::filesystem::path("/tmp/given"));
        QCOMPARE(PipeKey(), std::string(BuiltInPipeKey()));
        // An argument it does not know, such as -debug, is passed over without an error.
        QCOMPARE(ApplyConnectionOptions({"vntmanager", "-debug"}),
                 std::filesystem::path("/tmp/from-env"));
        qunsetenv("VANTOR_PIPE");
        // A key of 18 characters is taken, while "short" with 5 and an option without its value
        // both throw.
        ApplyConnectionOptions({"vntmanager", "--pipe-key", "ABCDEFGHIJKLMNOPQR"});
        QCOMPARE(PipeKey(), std::string("ABCDEFGHIJKLMNOPQR"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 ApplyConnectionOptions({"vntmanager", "--pipe-key", "short"}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 ApplyConnectionOptions({"vntmanager", "--pipe"}));
        // The key holds for the whole process, so it is put back for the tests that run after this
        // one.
        SetPipeKey(std::string(BuiltInPipeKey()));
    }

    void whyTheBridgeEndedBeforeItsHandshake_data() {
        QTest::addColumn<QByteArray>("script");  // the stand-in for ssh; empty: no program at all
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("told");
        // 255 is the code ssh uses for its own errors. What it wrote to standard error has to
        // reach the user, since the code alone does not tell the cause.
        QTest::newRow("host unreachable")
            << QByteArray("echo 'ssh: Could not resolve hostname far' >&2; exit 255")
            << int(AdminFailure::ConnectionLost) << "Could not resolve hostname far";
        QTest::newRow("no server there")
            << QByteArray("exit 3") << int(AdminFailure::NoServer) << "no server";
        QTest::newRow("not allowed")
            << QByteArray("exit 5") << int(AdminFailure::NotAllowed) << "not allowed";
        // Here the handshake line is answered too, with BUSY, and the result must be Busy and not
        // a lost connection.
        QTest::newRow("busy line") << QByteArray("echo 'VNTPIPE 1 BUSY'; exit 4")
                                   << int(AdminFailure::Busy) << "another manager";
        QTest::newRow("no ssh program")
            << QByteArray() << int(AdminFailure::NoServer) << "cannot start";
    }
    void whyTheBridgeEndedBeforeItsHandshake() {
        QFETCH(QByteArray, script);
        QFETCH(int, failure);
        QFETCH(QString, told);
        QTemporaryDir folder;
        const QString program = folder.filePath("fake-ssh");
        // With an empty script no file is created, so starting the program fails.
        if (!script.isEmpty()) {
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n" + script + "\n");
            // Without the execute permission the script could not be started either, and each row
            // would end like the last one.
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Has to be set before ConnectPipe, so that the script is started and not the ssh of this
        // computer.
        qputenv("VANTOR_SSH", program.toUtf8());
        AdminConnection bridge(AdminConnection::DefaultTransports("/nonexistent"));
        QSignalSpy failed(&bridge, &AdminConnection::ConnectFailed);
        bridge.ConnectPipe("far");
        // The result is kept and checked further down, because a failing QVERIFY returns at once
        // and would skip the disconnect and the removal of the variable.
        const bool ended = failed.wait(5000);
        bridge.Disconnect();  // no retry (a busy server is retried) may reach a real ssh
        qunsetenv("VANTOR_SSH");
        QVERIFY(ended);
        QCOMPARE(failed[0][0].value<AdminFailure>(), static_cast<AdminFailure>(failure));
        QVERIFY2(failed[0][1].toString().contains(told), qPrintable(failed[0][1].toString()));
    }

    void sendingChangedSettingsWithARestartClearsTheList() {
        FakeTransport* transport = ConnectedTransport();
        // Gives the session one client to lose and the server's current port, 1026, which the
        // edited 1500 then differs from.
        transport->Deliver(
            ServerFrames({"cladd:1.1.1.1;1;1;WG\\a;;8.1.0;0;0;1;0;", "getport:1026"}));
        session->Replies().HandlePending();
        // From here on the list shows what SendChangedSettings sends, without the initial batch.
        transport->written.clear();
        session->State().edited.tcpPort = 1500;
        session->SendChangedSettings();
        // The list is emptied at once, with no reply from the server, because a restart ends the
        // clients' connections.
        QCOMPARE(session->Clients().rowCount(), 0);
        QCOMPARE(session->State().clCount, 0);
        QVERIFY(transport->written.contains("setport:1500"));
        // The client list is asked for last, after the changed settings.
        QCOMPARE(transport->written.last(), QString("cllist"));
    }
};

// Runs the tests with a QCoreApplication, which needs no display but provides the event loop for
// the retry timers and signal waits.
QTEST_GUILESS_MAIN(AdminConnectionTest)
#include "AdminConnectionTest.moc"
