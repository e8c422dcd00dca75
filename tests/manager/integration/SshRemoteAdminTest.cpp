// SPDX-License-Identifier: GPL-3.0-or-later
// Remote administration through a real OpenSSH server of the test's own (SshServer): vntadmin
// --host and the manager's connection run "ssh HOST vntserver pipe-bridge" against the real
// vntserver. Then the failures an administrator meets: an untrusted or changed host key, a
// refused key, no vntserver on the host, a user outside the admin group, no SSH server. Each is
// told with what to do, once, without a retry loop. Needs root (sshd, throw-away users).
#include <unistd.h>

#include <QFile>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>

#include "manager/core/ManagerSession.h"
#include "manager/core/TextIds.h"
#include "tests/manager/core/FakePrompts.h"
#include "tests/manager/integration/SshServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ServerProcess.h"

using namespace vnt;
using namespace vnt::manager;
using namespace vnt::manager::test;
using namespace std::chrono_literals;
using vnt::test::ServerOptions;
using vnt::test::ServerProcess;

namespace {

// Milliseconds. It covers a whole SSH login plus the exchange with the server that follows it.
constexpr int kLoginTimeout = 20000;
const QString kRoot = "root@127.0.0.1";

// Sets a variable for this process and for the programs it starts while the object lives. The end
// of the scope removes the variable and does not bring back an earlier value. Only the pointer to
// the name is kept, so it should be a string literal.
struct ScopedEnvironment {
    ScopedEnvironment(const char* name, const QString& value) : name(name) {
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnvironment() { qunsetenv(name); }
    const char* name;
};

// A folder for the PATH of SSH logins that holds vntserver (the one just built).
struct LoginBin {
    LoginBin() {
        // QTemporaryDir makes a folder that only its owner may enter. Logins that are not root
        // need to read and pass it to find the program.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadOther |
                                                 QFile::ExeOther);
        // The remote command calls the program by the plain name "vntserver", so the link carries
        // that name wherever the binary was built.
        QFile::link(QString::fromStdString(ServerProcess::Binary().string()),
                    folder.filePath("vntserver"));
    }
    // The folder comes first, so the linked binary wins over a vntserver installed in /usr/bin.
    // The LoginBin must live as long as logins are made, because its folder goes with it.
    QString Path() const { return folder.path() + ":/usr/bin:/bin"; }
    QTemporaryDir folder;
};

// The folders above the server's admin socket become passable for every user, so that the
// socket's own mode and the server's peer check decide who gets in.
void OpenTheWayTo(const std::filesystem::path& socket) {
    // Climbs until the path has five characters or fewer. For /tmp/ab/cd/VantorPipe it changes
    // /tmp/ab/cd and /tmp/ab, then stops at /tmp, which has four. Only the execute bit for others
    // is added: they may pass through but not list the folder.
    for (auto folder = socket.parent_path(); folder.string().size() > 5;
         folder = folder.parent_path())
        std::filesystem::permissions(folder, std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
}

vnt::test::ProgramResult VntAdmin(const QString& destination, const QString& sshOptions,
                                  std::vector<std::string> command) {
    command.insert(command.begin(), {VNTADMIN_PATH, "--host", destination.toStdString()});
    return vnt::test::RunProgram(command, {"VANTOR_SSH_OPTIONS=" + sshOptions.toStdString()}, {},
                                 30s);
}

// The session refers to the connection and the prompts, so both are declared before it and
// destroyed after it. Moving the members around would break that.
struct Manager {
    explicit Manager(const std::filesystem::path& pipe)
        : connection(AdminConnection::DefaultTransports(pipe)),
          session(connection, prompts, "8.1.0") {
        // A short interval makes an unwanted retry show up soon: the 300 ms and 500 ms waits of
        // the tests below span six and ten of these intervals.
        connection.SetReconnectInterval(50ms);
    }
    // Being connected is not enough, because the settings arrive afterwards. Tests read State()
    // only once isStartFinished is set as well.
    bool WaitUntilStarted() {
        return QTest::qWaitFor(
            [this] { return session.IsConnected() && session.State().isStartFinished; },
            kLoginTimeout);
    }
    FakePrompts prompts;
    AdminConnection connection;
    ManagerSession session;
};

}  // namespace

class SshRemoteAdminTest : public QObject {
    Q_OBJECT

    void SkipUnlessRunnable() {
        const QString missing = SshServer::MissingForIt();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
    }

  private slots:
    void vntadminReadsAndChangesSettingsOverSsh() {
        SkipUnlessRunnable();
        ServerProcess server;
        LoginBin bin;
        // The socket path reaches the login as $VANTOR_PIPE. The remote command does not name a
        // socket, so this is how the bridge finds this test's server.
        SshServer ssh(bin.Path(), QString::fromStdString(server.PipePath().string()));
        QVERIFY2(ssh.Start(), qPrintable(ssh.Log()));
        const QString options = ssh.ClientOptions();

        const auto status = VntAdmin(kRoot, options, {"status"});
        QVERIFY2(status.exitCode == 0, status.err.c_str());
        // The port was chosen for this server alone, so finding it in the output shows that the
        // right server answered.
        QVERIFY2(status.out.find(std::to_string(server.TcpPort())) != std::string::npos,
                 status.out.c_str());
        // Each VntAdmin() call is a program run and a login of its own. The 7 read back below
        // therefore comes from the server and not from anything the first client remembered.
        const auto set = VntAdmin(kRoot, options, {"set", "backupcount", "7"});
        QVERIFY2(set.exitCode == 0, set.err.c_str());
        const auto get = VntAdmin(kRoot, options, {"get", "backupcount"});
        QCOMPARE(get.exitCode, 0);
        QCOMPARE(QString::fromStdString(get.out).trimmed(), QString("7"));
    }

    void theManagersInitialBatchIsAnsweredOverSsh() {
        SkipUnlessRunnable();
        ServerProcess server;
        LoginBin bin;
        SshServer ssh(bin.Path(), QString::fromStdString(server.PipePath().string()));
        QVERIFY2(ssh.Start(), qPrintable(ssh.Log()));
        // The manager starts ssh from this process, so the options have to be in its own
        // environment before ConnectPipe().
        ScopedEnvironment options("VANTOR_SSH_OPTIONS", ssh.ClientOptions());
        // The local socket does not exist, so a connection can only have come over SSH.
        Manager manager("/nonexistent/local-socket");
        manager.session.ConnectPipe(kRoot, false);
        QVERIFY(manager.WaitUntilStarted());
        QCOMPARE(manager.session.State().curServer, kRoot);
        QCOMPARE(manager.session.State().oldSettings.tcpPort, server.TcpPort());
        QVERIFY(manager.session.State().tcpOk);
        QVERIFY(manager.prompts.shown.isEmpty());
    }

    void aMemberOfTheAdminGroupMayAdminister() {
        SkipUnlessRunnable();
        // The process id keeps test runs side by side apart: process 4242 uses the user
        // vnttest4242 and the group vnttest4242adm.
        const QString name = QString("vnttest%1").arg(::getpid());
        // Declared before the server and sshd for two reasons: the group exists when the server is
        // started with its name, and the user is removed only after both have stopped, since
        // userdel refuses a user who still has processes.
        ThrowAwayUser user(name, name + "adm");
        QVERIFY(user.Created());
        ServerOptions configured;
        configured.extraArguments = {"--admin-group", (name + "adm").toStdString()};
        ServerProcess server(configured);
        OpenTheWayTo(server.PipePath());
        LoginBin bin;
        SshServer ssh(bin.Path(), QString::fromStdString(server.PipePath().string()));
        QVERIFY2(ssh.Start(), qPrintable(ssh.Log()));
        const auto status = VntAdmin(name + "@127.0.0.1", ssh.ClientOptions(), {"status"});
        QVERIFY2(status.exitCode == 0, status.err.c_str());
    }

    void failuresAreToldWithWhatToDo_data() {
        // The enum values travel as plain int through the data table and are cast back in the
        // test.
        QTest::addColumn<int>("hostKey");
        QTest::addColumn<bool>("acceptedKey");
        QTest::addColumn<bool>("vntserverInPath");
        QTest::addColumn<bool>("asOutsider");  // a throw-away user outside the admin group
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("advice");
        QTest::addColumn<int>("text");  // the manager's text for it
        const int known = int(SshServer::HostKey::Known);
        QTest::newRow("unknown host key")
            << int(SshServer::HostKey::Unknown) << true << true << false
            << int(AdminFailure::NotAllowed) << "run \"ssh root@127.0.0.1\" once"
            << TextId::SshHostKeyUnknown;
        QTest::newRow("changed host key") << int(SshServer::HostKey::Changed) << true << true
                                          << false << int(AdminFailure::NotAllowed)
                                          << "ssh-keygen -R 127.0.0.1" << TextId::SshHostKeyChanged;
        // The client offers a key that is not in authorized_keys, so the login itself fails and
        // vntserver is never started.
        QTest::newRow("wrong key")
            << known << false << true << false << int(AdminFailure::NotAllowed)
            << "ssh-copy-id root@127.0.0.1" << TextId::SshLoginRefused;
        QTest::newRow("vntserver missing")
            << known << true << false << false << int(AdminFailure::NotInstalled)
            << "install vntserver on 127.0.0.1" << TextId::SshProgramMissing;
        // Here the SSH login succeeds, and it is the way to the admin socket that is closed to the
        // user. The advice is therefore about the group and not about keys.
        QTest::newRow("not in the admin group")
            << known << true << true << true << int(AdminFailure::NotAllowed) << "usermod -aG"
            << TextId::SshNotInAdminGroup;
    }
    void failuresAreToldWithWhatToDo() {
        SkipUnlessRunnable();
        QFETCH(int, hostKey);
        QFETCH(bool, acceptedKey);
        QFETCH(bool, vntserverInPath);
        QFETCH(bool, asOutsider);
        QFETCH(int, failure);
        QFETCH(QString, advice);
        const QString name = QString("vnttest%1").arg(::getpid());
        // Only one row needs a user, hence the pointer. It is declared before the server and sshd
        // so that the user is removed after them.
        std::unique_ptr<ThrowAwayUser> outsider;
        if (asOutsider) {
            outsider = std::make_unique<ThrowAwayUser>(name, QString());
            QVERIFY(outsider->Created());
        }
        const QString destination = (asOutsider ? name : "root") + "@127.0.0.1";
        ServerProcess server;
        OpenTheWayTo(server.PipePath());
        LoginBin bin;
        // Without the LoginBin folder the login's shell finds no vntserver, unless one is
        // installed in /usr/bin or /bin.
        SshServer ssh(vntserverInPath ? bin.Path() : "/usr/bin:/bin",
                      QString::fromStdString(server.PipePath().string()));
        QVERIFY2(ssh.Start(), qPrintable(ssh.Log()));
        const QString options =
            ssh.ClientOptions(static_cast<SshServer::HostKey>(hostKey), acceptedKey);

        // The same failure is provoked twice, first through the command line tool and then through
        // the manager, and both have to give the same kind of failure and the same advice.
        const auto admin = VntAdmin(destination, options, {"status"});
        QCOMPARE(admin.exitCode, ExitCodeOf(static_cast<AdminFailure>(failure)));
        QVERIFY2(QString::fromStdString(admin.err).contains(advice), admin.err.c_str());

        ScopedEnvironment environment("VANTOR_SSH_OPTIONS", options);
        Manager manager("/nonexistent/local-socket");
        // The spy is in place before ConnectPipe(), so a failure reported at once is not missed.
        QSignalSpy failed(&manager.connection, &AdminConnection::ConnectFailed);
        manager.session.ConnectPipe(destination, false);
        QVERIFY(failed.wait(kLoginTimeout));
        QCOMPARE(failed[0][0].value<AdminFailure>(), static_cast<AdminFailure>(failure));
        QVERIFY2(failed[0][1].toString().contains(advice), qPrintable(failed[0][1].toString()));
        QCOMPARE(manager.prompts.shown.size(), 1);
        // QTEST compares with the "text" column of the current row, which is why that column has
        // no QFETCH above.
        QTEST(manager.prompts.shown[0].text, "text");
        QVERIFY(manager.prompts.shown[0].arguments.contains("127.0.0.1"));
        // Six reconnect intervals pass. A retry would fail again and raise the count, or leave the
        // connection in its reconnecting state.
        QTest::qWait(300);
        QCOMPARE(failed.count(), 1);
        QVERIFY(!manager.connection.IsReconnecting());
    }

    void noSshServerIsANetworkFailure() {
        SkipUnlessRunnable();
        // The constructor already picks the port and writes the keys, so ClientOptions() works
        // without Start(). Nothing listens on the port, and the connection is refused.
        SshServer ssh("/usr/bin:/bin", "/nonexistent");  // configured, never started
        const auto admin = VntAdmin(kRoot, ssh.ClientOptions(), {"status"});
        QCOMPARE(admin.exitCode, ExitCodeOf(AdminFailure::NoServer));
        // Both parts are wanted: the words of ssh itself, and below the advice added to them.
        QVERIFY2(admin.err.find("Connection refused") != std::string::npos, admin.err.c_str());
        QVERIFY2(admin.err.find("SSH server are running") != std::string::npos, admin.err.c_str());
    }

    void aLoginRefusedWhileReconnectingIsToldOnceAndNotRetried() {
        SkipUnlessRunnable();
        // Held by pointer so that the server can be ended in the middle of the test while sshd
        // goes on running.
        auto server = std::make_unique<ServerProcess>();
        LoginBin bin;
        SshServer ssh(bin.Path(), QString::fromStdString(server->PipePath().string()));
        QVERIFY2(ssh.Start(), qPrintable(ssh.Log()));
        ScopedEnvironment options("VANTOR_SSH_OPTIONS", ssh.ClientOptions());
        Manager manager("/nonexistent/local-socket");
        QSignalSpy failed(&manager.connection, &AdminConnection::ConnectFailed);
        manager.session.ConnectPipe(kRoot, true);
        QVERIFY(manager.WaitUntilStarted());

        // The order matters: with the key still accepted when the server ends, the manager could
        // log in again and meet a different failure. sshd reads authorized_keys at each login, so
        // it needs no restart.
        ssh.RefuseLogins();
        server.reset();  // the connection ends; the manager tries to log in again
        QVERIFY(failed.wait(kLoginTimeout));
        QCOMPARE(failed[0][0].value<AdminFailure>(), AdminFailure::NotAllowed);
        // The connection was opened with silent set to true, yet the refusal has to be shown, and
        // just once.
        QCOMPARE(manager.prompts.shown.size(), 1);
        QCOMPARE(manager.prompts.shown[0].text, TextId::SshLoginRefused);
        QVERIFY(manager.prompts.shown[0].arguments.contains(kRoot));
        QTest::qWait(500);
        QCOMPARE(failed.count(), 1);
        QVERIFY(!manager.connection.IsReconnecting());
    }
};

QTEST_GUILESS_MAIN(SshRemoteAdminTest)
#include "SshRemoteAdminTest.moc"
