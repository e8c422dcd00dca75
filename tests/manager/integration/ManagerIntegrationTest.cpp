// SPDX-License-Identifier: GPL-3.0-or-later
// The manager's core against the real vntserver over its real admin socket (and through the
// real pipe bridge), with a real workstation client: the initial batch, the client list,
// reconnection after a server restart, and a second manager kept out with BUSY.
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "common/FileVersion.h"
#include "manager/core/ManagerSession.h"
#include "manager/core/SettingsCommands.h"
#include "manager/core/TextIds.h"
#include "tests/manager/core/FakePrompts.h"
#include "tests/support/ServerProcess.h"

using namespace vnt;
using namespace vnt::manager;
using namespace std::chrono_literals;
using vnt::manager::test::FakePrompts;
using vnt::test::ServerOptions;
using vnt::test::ServerProcess;

namespace {

// Pairs a ServerProcess with a Manager, which bundles connection, scripted prompts and session,
// and watches the session from outside. ConnectPipe only starts the connection, so a test then
// runs the Qt event loop, through WaitUntilStarted or a QTRY macro, before it reads the state, the
// client list or the recorded prompts. ConnectPipe's second argument settles whether a failure
// reaches the user: with true a busy server leaves the prompts empty, with false it is shown once.
// Servers are built inside the test functions, so no state passes from one test to the next.
const QString kVersion = "8.1.0";
constexpr int kStartTimeout = 10000;

// A manager as the window has it: connection, prompts answered by the test, session.
struct Manager {
    explicit Manager(const std::filesystem::path& pipe)
        : connection(AdminConnection::DefaultTransports(pipe)),
          session(connection, prompts, kVersion) {}

    // The server's version marks the start as finished, yet a few answers of the initial batch
    // follow it; the path of the settings file is the last.
    bool WaitUntilStarted(int timeout = kStartTimeout) {
        // qWaitFor keeps processing events while it polls, which lets the answers arrive; it gives
        // false when the timeout passes first, so callers wrap it in QVERIFY.
        return QTest::qWaitFor(
            [this] {
                const ManagerState& state = session.State();
                return session.IsConnected() && state.isStartFinished &&
                       !state.configPath.isEmpty();
            },
            timeout);
    }
    // Matches any part of the ID and gives the first such row, or -1 when there is none. Tests
    // therefore look for a user or computer name that only one client has.
    int RowOf(const QString& idPart) {
        ClientListModel& clients = session.Clients();
        for (int row = 0; row < clients.rowCount(); ++row)
            if (QString::fromStdString(clients.Client(row).ID).contains(idPart)) return row;
        return -1;
    }

    // Members are built in this order and destroyed in reverse: the session's constructor takes
    // the other two, so it has to come last.
    FakePrompts prompts;
    AdminConnection connection;
    ManagerSession session;
};

// Sets an environment variable and removes it again when the scope ends.
struct ScopedEnvironment {
    ScopedEnvironment(const char* name, const QByteArray& value) : name(name) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() { qunsetenv(name); }
    // Only the pointer is kept, so the name must outlive the scope; a string literal does.
    const char* name;
};

// A workstation client of the server that stays connected until it is ended.
std::unique_ptr<QProcess> Workstation(const ServerProcess& server, const QString& computer,
                                      const QString& folder) {
    // Returns without waiting for the program to start; the caller waits for the server's client
    // count instead. The user is the same for each client, so the computer name tells them apart
    // and also names the copy, as in PC1.vtp and PC2.vtp, which keeps two clients in one folder
    // off the same file.
    auto client = std::make_unique<QProcess>();
    client->start(VNTCLIENT_PATH,
                  {"--host", "127.0.0.1", "--port", QString::number(server.TcpPort()), "--user",
                   "anna", "--workgroup", "WG", "--computer", computer, "watch",
                   folder + "/" + computer + ".vtp", "--interval", "1"});
    return client;
}

// Where a copy of this test, run as another user, finds the server's admin socket.
const char* const kForeignSocketVariable = "VANTOR_TEST_FOREIGN_SOCKET";
// The group of that socket, as its owner sees it.
const char* const kForeignGroupVariable = "VANTOR_TEST_FOREIGN_GROUP";

// Values chosen to be recognised in the manager's state. BackupCount is 4 here, while a server
// started without options reports 10, so a 4 in the state must have come from this configuration.
ServerOptions Configured() {
    ServerOptions options;
    options.config = {{"File", "BackupCount", "4"},
                      {"File", "FileMode", "1"},
                      {"Logging", "MaxLogSize", "256"},
                      {"Clients", "DefaultWriteAccess", "0"},
                      {"Clients", "UpdateFileOnStartOnly", "1"},
                      {"Clients", "DoStats", "0"}};
    return options;
}

}  // namespace

// QtTest runs the private slots as test functions in the order of declaration. The class has no
// fields; what a test needs lives on its own stack and ends with it.
class ManagerIntegrationTest : public QObject {
    Q_OBJECT

  private slots:
    void theInitialBatchBringsTheServersSettings() {
        ServerProcess server(Configured());
        Manager manager(server.PipePath());
        // The spy has to exist before ConnectPipe, or commands issued during the initial batch
        // could be missed.
        QSignalSpy sent(&manager.session.Replies(), &ReplyProcessor::CommandReady);
        manager.session.ConnectPipe(".", false);
        QVERIFY(manager.WaitUntilStarted());
        const ManagerState& state = manager.session.State();
        QVERIFY(state.isCompatible);
        QCOMPARE(state.servVer, QString::fromStdString(FileVersionText(ServerProcess::Binary())));
        // The batch fills both copies of the settings, the server's (oldSettings) and the one the
        // user edits (edited). The checks read from both, and SettingsChanged below confirms that
        // they agree.
        QCOMPARE(state.oldSettings.tcpPort, server.TcpPort());
        QCOMPARE(state.edited.udpPort, server.UdpPort());
        QCOMPARE(state.oldSettings.BackupCount, 4);
        QCOMPARE(state.oldSettings.phMode, 1);
        QVERIFY(state.oldSettings.FileUpdateStart);
        QCOMPARE(state.maxLogSize, 256);
        QCOMPARE(state.edited.location,
                 QString::fromStdString(server.DefaultPhraseFile().string()));
        QCOMPARE(state.configPath,
                 QString::fromStdString((server.DataDir() / "config.ini").string()));
        QVERIFY(state.isRunning);
        QVERIFY(state.tcpOk);
        QVERIFY(!manager.session.Clients().DefWrite());
        // Configured says nothing about this one, so it shows the server's own default, next to
        // the write access that was switched off.
        QVERIFY(manager.session.Clients().DefConfig());
        QVERIFY(!state.doStats);
        // The file status asks for the list of backups; the statistics switch is answered back,
        // as it changed.
        QStringList commands;
        // A spy entry is the argument list of one emission; its first argument is the command
        // text.
        for (const QList<QVariant>& command : sent) commands << command[0].toString();
        QCOMPARE(commands, (QStringList{"getbackups", "setdostats:0"}));
        // A fresh start must leave nothing to send: if the two copies differed here, the manager
        // would take untouched settings for edited ones.
        QVERIFY(!SettingsChanged(state));
        QVERIFY(manager.prompts.shown.isEmpty());
        QVERIFY(manager.prompts.asked.isEmpty());
    }

    void aWorkstationClientAppearsAndLeaves() {
        ServerProcess server;
        Manager manager(server.PipePath());
        manager.session.ConnectPipe(".", true);
        QVERIFY(manager.WaitUntilStarted());
        // The list starts empty, so the row found below can only belong to the client started
        // here.
        QCOMPARE(manager.session.Clients().rowCount(), 0);

        QProcess client;
        QTemporaryDir folder;
        const QString copy = folder.filePath("phrases.vtp");
        client.start(
            VNTCLIENT_PATH,
            {"--host", "127.0.0.1", "--port", QString::number(server.TcpPort()), "--user", "anna",
             "--workgroup", "WG", "--computer", "PC7", "watch", copy, "--interval", "1"});
        QVERIFY(client.waitForStarted());
        // RowOf gives -1 until the server has announced the client, so the row may be used as an
        // index only after this wait.
        QTRY_VERIFY_WITH_TIMEOUT(manager.RowOf("anna") >= 0, kStartTimeout);
        const int row = manager.RowOf("anna");
        const ClientRecord& record = manager.session.Clients().Client(row);
        QVERIFY(record.Connected);
        QVERIFY(!record.Blocked);
        QCOMPARE(QString::fromStdString(record.IP), QString("127.0.0.1"));
        QVERIFY(QString::fromStdString(record.ID).contains("PC7"));
        QCOMPARE(manager.session.State().clCount, 1);

        client.terminate();
        QVERIFY(client.waitForFinished());
        // The record is fetched anew at each poll instead of through the reference above, because
        // the model may change while events are processed.
        QTRY_VERIFY_WITH_TIMEOUT(!manager.session.Clients().Client(row).Connected, kStartTimeout);
        QCOMPARE(manager.session.Clients().rowCount(), 1);  // gone clients stay, shown grey
    }

    void aRestartedServerIsReconnectedWithTheInitialBatch() {
        auto first = std::make_unique<ServerProcess>();
        // Kept beyond the first server's life, since the second one must listen at the very path
        // the manager goes on trying.
        const std::filesystem::path pipe = first->PipePath();
        Manager manager(pipe);
        // Both spies are set up before the first connection, so that connection counts as 1 and
        // the reconnection below as 2.
        QSignalSpy connected(&manager.connection, &AdminConnection::Connected);
        QSignalSpy lost(&manager.connection, &AdminConnection::ConnectionLost);
        manager.session.ConnectPipe(".", true);
        QVERIFY(manager.WaitUntilStarted());

        first->Stop();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kStartTimeout);
        QVERIFY(!manager.session.IsConnected());
        QVERIFY(manager.connection.IsReconnecting());

        ServerOptions again;
        // Without this argument the second server would not be tied to the first one's socket
        // path, and the manager would have nothing to find there.
        again.extraArguments = {"--pipe", pipe.string()};
        ServerProcess second(again);
        QElapsedTimer sinceReady;
        // Started once the second server's constructor has returned, so the limit of 2500 ms
        // covers the manager's wait for its next attempt and not the server's start.
        sinceReady.start();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, kStartTimeout);
        QVERIFY2(sinceReady.elapsed() < 2500, qPrintable(QString::number(sinceReady.elapsed())));
        QVERIFY(manager.WaitUntilStarted());
        // The port of the second server in the state shows that the batch was read again, not
        // merely that the socket was opened.
        QCOMPARE(manager.session.State().oldSettings.tcpPort, second.TcpPort());
        QVERIFY(manager.prompts.shown.isEmpty());
    }

    void aSecondManagerIsBusyAndRetriesSilently() {
        ServerProcess server;
        Manager first(server.PipePath());
        first.session.ConnectPipe(".", true);
        QVERIFY(first.WaitUntilStarted());

        Manager second(server.PipePath());
        // Set before connecting, so that the retries come quickly: the 500 ms wait below leaves
        // room for about five of them.
        second.connection.SetReconnectInterval(100ms);
        QSignalSpy failed(&second.connection, &AdminConnection::ConnectFailed);
        second.session.ConnectPipe(".", true);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kStartTimeout);
        // The first index picks the emission, the second its argument.
        QCOMPARE(failed[0][0].value<AdminFailure>(), AdminFailure::Busy);
        QTest::qWait(500);  // several silent retries, still busy
        QVERIFY(!second.session.IsConnected());
        QVERIFY(second.connection.IsReconnecting());
        // Retries go on without another ConnectFailed, so the count stays at 1 however many
        // attempts were turned away.
        QCOMPARE(failed.count(), 1);
        QVERIFY(second.prompts.shown.isEmpty());
        QVERIFY(first.session.IsConnected());

        // Frees the server's single manager place. The second manager is not told to connect
        // again; its own next retry must get in.
        first.session.Disconnect();
        QVERIFY(second.WaitUntilStarted());
        QCOMPARE(second.session.State().oldSettings.tcpPort, server.TcpPort());
    }

    void theBridgeReachesTheServerOfAnotherLocation() {
        ServerProcess server;
        QTemporaryDir folder;
        const QString script = folder.filePath("fake-ssh");
        {
            // The inner block closes the file before the script is used: Linux refuses to execute
            // a file that is still open for writing.
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The script ignores the arguments meant for ssh. With exec the bridge takes the
            // shell's place, so the process the manager started is the bridge itself, and the
            // quotes keep a path with spaces in one piece.
            file.write("#!/bin/sh\n# stands in for ssh: runs the bridge of this computer\nexec '" +
                       QByteArray(ServerProcess::Binary().c_str()) + "' pipe-bridge --pipe '" +
                       QByteArray(server.PipePath().c_str()) + "'\n");
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Set for the manager's whole life, so that no attempt reaches a real ssh.
        ScopedEnvironment ssh("VANTOR_SSH", script.toUtf8());
        // No socket exists at this path, so a successful start can only have come through the
        // bridge.
        Manager manager("/nonexistent/socket");
        // The escaped literal is \\serverhost; the state below holds the name without the
        // backslashes.
        manager.session.ConnectPipe("\\\\serverhost", false);
        QVERIFY(manager.WaitUntilStarted());
        QCOMPARE(manager.session.State().curServer, QString("serverhost"));
        QCOMPARE(manager.session.State().oldSettings.tcpPort, server.TcpPort());

        // An over-long command is refused here and the connection stays up.
        QSignalSpy refused(&manager.connection, &AdminConnection::CommandRefused);
        // The command is 409 characters long, 9 for "setfile:/" and 400 for the path. The refusal
        // is immediate: SendCommand gives false and the signal has been raised by the time it
        // returns.
        QVERIFY(!manager.session.SendCommand("setfile:/" + QString(400, u'p')));
        QCOMPARE(refused.count(), 1);
        QVERIFY(manager.session.SendCommand("getbackupcount"));
        // Overwrites the value from the initial batch, so the 10 awaited next can only come from
        // the answer to getbackupcount.
        manager.session.State().oldSettings.BackupCount = 0;
        QTRY_COMPARE(manager.session.State().oldSettings.BackupCount, 10);
        QVERIFY(manager.session.IsConnected());
    }

    void theClientCountFollowsDisconnectsAndAPortChange() {
        ServerProcess server;
        Manager manager(server.PipePath());
        manager.session.ConnectPipe(".", true);
        QVERIFY(manager.WaitUntilStarted());
        QTemporaryDir folder;
        std::unique_ptr<QProcess> first = Workstation(server, "PC1", folder.path());
        std::unique_ptr<QProcess> second = Workstation(server, "PC2", folder.path());
        const ManagerState& state = manager.session.State();
        QTRY_COMPARE_WITH_TIMEOUT(state.clCount, 2, kStartTimeout);

        first->terminate();
        QVERIFY(first->waitForFinished());
        // clCount covers connected clients only, whereas the rows also keep those that have gone:
        // after PC1 leaves, the count is 1 and the rows are still 2.
        QTRY_COMPARE_WITH_TIMEOUT(state.clCount, 1, kStartTimeout);
        QCOMPARE(manager.session.Clients().rowCount(), 2);  // the gone client stays, grey

        // The server starts listening on the new port; the workstation was on the old one.
        manager.session.State().edited.tcpPort = vnt::test::FreeTcpPort();
        // Sends the edited port to the server, which drops PC2 from the old one. The rows must
        // stay at 2, and PC2's row turns to not connected.
        manager.session.SendChangedSettings();
        QTRY_COMPARE_WITH_TIMEOUT(manager.session.Clients().rowCount(), 2, kStartTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!manager.session.Clients().Client(manager.RowOf("PC2")).Connected,
                                 kStartTimeout);
        QCOMPARE(state.clCount, 0);
        // The workstation program may still be running after losing its server; it is ended and
        // waited for here, so that no QProcess is destroyed with a live child.
        second->kill();
        second->waitForFinished();
    }

    void anotherManagerConnectedIsSaidToBeThere() {
        ServerProcess server;
        Manager first(server.PipePath());
        first.session.ConnectPipe(".", true);
        QVERIFY(first.WaitUntilStarted());

        Manager second(server.PipePath());
        second.session.ConnectPipe(".", false);
        // Asked to connect with false, the second manager reports the busy server, unlike the
        // silent case above.
        QTRY_COMPARE_WITH_TIMEOUT(second.prompts.shown.size(), 1, kStartTimeout);
        QCOMPARE(second.prompts.shown[0].text, TextId::ManagerBusy);
        // The configuration wizard's heading says the same.
        QCOMPARE(second.session.LastConnectFailureMessage().heading, TextId::ManagerBusyHeading);
        QVERIFY(second.connection.IsReconnecting());
        first.session.Disconnect();
        QVERIFY(second.WaitUntilStarted());
        // Neither the retries while the place was taken nor the final success may add a second
        // message.
        QCOMPARE(second.prompts.shown.size(), 1);
    }

    void aUserOutsideTheAdminGroupIsToldHowToJoinIt() {
        // Changing to another user and dropping groups needs root, so the test is skipped for an
        // ordinary user.
        if (::geteuid() != 0) QSKIP("needs root to run a copy of this test as another user");
        ServerProcess server;
        // The server's folders are the test's own; the other user may look into them, so that it
        // gets as far as the socket, which only the owner and the admin group may open.
        for (std::filesystem::path folder = server.PipePath().parent_path();
             folder != folder.root_path(); folder = folder.parent_path()) {
            // Others get only the execute bit, which on a folder means passing through without
            // listing it. It is added to the existing permissions on each folder from the socket's
            // own up to, but not including, the root.
            std::filesystem::permissions(folder, std::filesystem::perms::others_exec,
                                         std::filesystem::perm_options::add);
        }
        QProcess copy;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The copy is a separate process and starts no server of its own, so the environment
        // carries the socket path and the expected group to it.
        environment.insert(kForeignSocketVariable, QString::fromStdString(server.PipePath()));
        environment.insert(kForeignGroupVariable,
                           QFileInfo(QString::fromStdString(server.PipePath())).group());
        copy.setProcessEnvironment(environment);
        copy.setProcessChannelMode(QProcess::MergedChannels);
        // Without --clear-groups the copy would keep root's supplementary groups, and one of them
        // might open the socket. The function name as argument makes QtTest run that one function.
        copy.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                               QCoreApplication::applicationFilePath(), "notAllowedAsThisUser"});
        // Longer than the 10 seconds the copy may itself spend waiting for the message, so that
        // its own failure report arrives first.
        QVERIFY(copy.waitForFinished(30000));
        const QByteArray output = copy.readAll();
        // An exit code of 0 is not enough, since QtTest also ends with 0 when the function was
        // skipped; the PASS line proves that it ran.
        QVERIFY2(copy.exitCode() == 0 && output.contains("PASS   : ManagerIntegrationTest::"
                                                         "notAllowedAsThisUser"),
                 output.constData());
    }

    // Run by aUserOutsideTheAdminGroupIsToldHowToJoinIt as a user who may not administer.
    void notAllowedAsThisUser() {
        const QByteArray socket = qgetenv(kForeignSocketVariable);
        // In an ordinary run of the whole class the variable is not set, and the function skips
        // itself.
        if (socket.isEmpty())
            QSKIP("run as another user by aUserOutsideTheAdminGroupIsToldHowToJoinIt");
        Manager manager(socket.toStdString());
        manager.session.SetLocalSocket(socket.toStdString());
        manager.session.ConnectPipe(".", false);
        QTRY_COMPARE_WITH_TIMEOUT(manager.prompts.shown.size(), 1, kStartTimeout);
        const FakePrompts::Shown& told = manager.prompts.shown[0];
        QCOMPARE(told.text, TextId::NotInAdminGroup);
        // The arguments are user, group, group, user: the message names both once in the
        // explanation and once more, in reverse order.
        QCOMPARE(told.arguments.size(), 4);
        QCOMPARE(told.arguments[0], QString("nobody"));
        QCOMPARE(told.arguments[1], qEnvironmentVariable(kForeignGroupVariable));  // the socket's
        QCOMPARE(told.arguments[2], told.arguments[1]);
        QCOMPARE(told.arguments[3], told.arguments[0]);
        QCOMPARE(manager.session.LastConnectFailureMessage().heading, TextId::NotAllowedHeading);
        // Waiting does not change a user's groups, so unlike a busy server this failure starts no
        // retries.
        QVERIFY(!manager.connection.IsReconnecting());
    }

    void aRemovedPasswordIsToldOnceTheServerHasIt() {
        ServerOptions options;
        options.config = {{"Network", "Password", "secret"}};
        ServerProcess server(options);
        Manager manager(server.PipePath());
        manager.session.ConnectPipe(".", true);
        QVERIFY(manager.WaitUntilStarted());
        ManagerState& state = manager.session.State();
        QCOMPARE(state.curPass, QString("secret"));
        state.curPass.clear();  // as the password dialog leaves it
        // Emptying the field by itself says nothing; the message may come only after the change
        // has been sent and the server has answered.
        QVERIFY(manager.prompts.shown.isEmpty());
        manager.session.SendChangedSettings();
        QTRY_COMPARE_WITH_TIMEOUT(manager.prompts.shown.size(), 1, kStartTimeout);
        QCOMPARE(manager.prompts.shown[0].text, TextId::PasswordRemoved);
        QVERIFY(state.oldSettings.Password.isEmpty());
        // Later answers (another Update) say nothing more.
        manager.session.SendChangedSettings();
        // That nothing happens cannot be awaited with QTRY, so the test gives a second message 300
        // ms to appear.
        QTest::qWait(300);
        QCOMPARE(manager.prompts.shown.size(), 1);
    }

    void anUnreachableServerIsReportedOnce() {
        Manager manager("/nonexistent/vantor/socket");
        manager.session.ConnectPipe(".", false);
        QTRY_COMPARE(manager.prompts.shown.size(), 1);
        QCOMPARE(manager.prompts.shown[0].text, 600);
        QTest::qWait(100);
        QCOMPARE(manager.prompts.shown.size(), 1);
        // A server that was never reached is not retried after a connection asked for with false,
        // whereas a connection lost after a successful start is.
        QVERIFY(!manager.connection.IsReconnecting());
    }
};

// The guiless main provides a QCoreApplication, which is enough for sockets, processes and timers,
// so no display is needed.
QTEST_GUILESS_MAIN(ManagerIntegrationTest)
#include "ManagerIntegrationTest.moc"
