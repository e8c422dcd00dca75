// SPDX-License-Identifier: GPL-3.0-or-later
// The vntmanager program itself: --version, and a SIGTERM (logout, shutdown, kill) that ends it
// as Exit would, with its window's settings saved. Runs the real binary offscreen against the
// real vntserver.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "common/FileVersion.h"
#include "tests/support/ServerProcess.h"

using vnt::test::ServerProcess;

namespace {

// Starts the built program as a child process and judges it from outside, by its output, its exit
// status and the files it leaves. The SIGTERM test must first see the trace file show an answer
// from the server, as a signal sent earlier would meet a half-started program. The time limit
// bounds each wait separately.
constexpr int kTimeout = 20000;

}  // namespace

class ManagerProgramTest : public QObject {
    Q_OBJECT

  private slots:
    void versionIsPrinted() {
        QProcess manager;
        manager.start(VNTMANAGER_PATH, {"--version"});
        QVERIFY(manager.waitForFinished(kTimeout));
        QCOMPARE(manager.exitCode(), 0);
        QCOMPARE(manager.readAllStandardOutput(),
                 "vntmanager " + QByteArray::fromStdString(vnt::FileVersionText(VNTMANAGER_PATH)) +
                     '\n');
    }

    void sigtermSavesTheWindowsSettings() {
        ServerProcess server;
        QTemporaryDir home;
        QProcess manager;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Settings, runtime files and the desktop all move into the temporary folder, so the
        // user's own stay untouched and the test knows where to look.
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_RUNTIME_DIR", home.path());
        environment.insert("HOME", home.path());
        QVERIFY(QDir(home.path()).mkdir("Desktop"));
        manager.setProcessEnvironment(environment);
        // -debug: the trace on the desktop tells when the window is connected and started.
        manager.start(VNTMANAGER_PATH,
                      {"-debug", "--pipe", QString::fromStdString(server.PipePath())});
        QVERIFY(manager.waitForStarted());
        const QString trace = home.filePath("Desktop/cmlog.txt");
        // Gives false while the file does not exist yet, so it can be polled from the start.
        auto traced = [&trace] {
            QFile file(trace);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("getver:");
        };
        // Also stops when the program has ended, so that an early exit fails at the next line
        // instead of using up the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(traced() || manager.state() == QProcess::NotRunning, kTimeout);
        QVERIFY(manager.state() == QProcess::Running);
        const QString settings = home.filePath("config/Vantor RazuzoZavager/config.ini");
        // No settings file may exist before the signal; the one read below was therefore written
        // on the way out.
        QVERIFY(!QFile::exists(settings));
        ::kill(static_cast<pid_t>(manager.processId()), SIGTERM);
        QVERIFY(manager.waitForFinished(kTimeout));
        // A process killed by the signal's default action would be reported as CrashExit, so this
        // shows that SIGTERM was handled.
        QCOMPARE(manager.exitStatus(), QProcess::NormalExit);
        QCOMPARE(manager.exitCode(), 0);
        QFile file(settings);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("[UI]") && text.contains("Width="), text.constData());
    }
};

QTEST_GUILESS_MAIN(ManagerProgramTest)
#include "ManagerProgramTest.moc"
