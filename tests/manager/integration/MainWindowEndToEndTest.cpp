// SPDX-License-Identifier: GPL-3.0-or-later
// The whole manager against the real vntserver: the real main window (offscreen) connects to
// the server's admin socket, shows a workstation that vntclient registers, and sends the
// backup count and UDP port changed in its widgets when Update is pressed; the server's
// config.ini then holds them. The phrase file's history: uploads by vntclient workstations
// appear as backups in the History list, a restore through the window puts the old bytes back
// for the workstations, and the File column tells which workstation has the current file.
#include <QAction>
#include <QDateTime>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "manager/core/ColumnLayout.h"
#include "manager/core/TextIds.h"
#include "manager/gui/ColumnMenu.h"
#include "manager/gui/MainWindow.h"
#include "manager/gui/StdSpinEdit.h"
#include "tests/manager/core/FakePrompts.h"
#include "tests/manager/core/LoopbackHttp.h"
#include "tests/manager/gui/WindowTestParts.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/ServerTraffic.h"
#include "tests/support/TempFolder.h"

using namespace vnt;
using namespace vnt::manager;
using vnt::manager::test::FakePrompts;
using vnt::manager::test::RefusingUpdatePrompt;
using vnt::manager::test::TypeInto;
using vnt::test::ServerOptions;
using vnt::test::ServerProcess;

namespace {

constexpr int kTimeout = 10000;

// The shown text of every cell of the table.
QStringList TableTexts(const QTableView& table) {
    QStringList texts;
    const QAbstractItemModel& model = *table.model();
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            texts << model.index(row, column).data().toString();
    return texts;
}

// The shown text of one column of the client with this ID; empty when it has no row.
QString CellOf(const QTableView& table, const QString& id, int column) {
    const QAbstractItemModel& model = *table.model();
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row, ClientColumns::ComputerName).data().toString() == id)
            return model.index(row, column).data().toString();
    return {};
}

// File names of the History list, top to bottom.
QStringList HistoryNames(const QTreeWidget& history) {
    QStringList names;
    for (int row = 0; row < history.topLevelItemCount(); ++row)
        names << history.topLevelItem(row)->text(0);
    return names;
}

bool ConfigHolds(const ServerProcess& server, const std::string& line) {
    return server.ReadConfig().find(line) != std::string::npos;
}

}  // namespace

// The real main window, offscreen, connected to the server; its questions answered by prompts.
struct ConnectedWindow {
    explicit ConnectedWindow(const ServerProcess& server)
        : connection(AdminConnection::DefaultTransports(server.PipePath())),
          settingsFile(
              SettingsFolders::Resolve(folder.filePath("config"), folder.filePath("none"))) {
        language.SetSource(VANTOR_LANGUAGE_MODULE);
        language.SelectUserLanguage(LanguageModule::DefaultLanguageId);
        window = std::make_unique<MainWindow>(MainWindowServices{session,
                                                                 prompts,
                                                                 updatePrompt,
                                                                 language,
                                                                 trace,
                                                                 settingsFile,
                                                                 {},
                                                                 "8.1.0",
                                                                 "officepc"});
        window->LoadManagerSettings();
        window->show();
        window->ConnectAtStart();
    }

    // Connected, with the answers to the initial queries handled.
    bool Started() {
        return QTest::qWaitFor(
            [this] { return session.IsConnected() && session.State().isStartFinished; }, kTimeout);
    }

    QTemporaryDir folder;
    FakePrompts prompts;
    RefusingUpdatePrompt updatePrompt;
    LanguageModule language;
    DebugTrace trace{folder.path()};
    AdminConnection connection;
    ManagerSession session{connection, prompts, "8.1.0"};
    const ManagerSettingsFile settingsFile;
    std::unique_ptr<MainWindow> window;
};

// One vntclient command as the workstation WG\computer\anna; its exit code.
int RunClient(const ServerProcess& server, const QString& computer, const QStringList& command) {
    QProcess client;
    client.start(VNTCLIENT_PATH,
                 QStringList{"--host", "127.0.0.1", "--port", QString::number(server.TcpPort()),
                             "--user", "anna", "--workgroup", "WG", "--computer", computer} +
                     command);
    if (!client.waitForFinished(kTimeout)) return -1;
    return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
}

// Backups are named by the second they are made in; the next one gets a second of its own.
void WaitForTheNextSecond() {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > now, 2000);
}

class MainWindowEndToEndTest : public QObject {
    Q_OBJECT

  private slots:
    void aWorkstationShowsAndChangedSettingsReachTheServer() {
        ServerProcess server;
        ConnectedWindow connected(server);
        QVERIFY(connected.Started());
        FakePrompts& prompts = connected.prompts;
        MainWindow& window = *connected.window;
        QVERIFY(window.Pages().isTabVisible(MainWindow::kMonitor));

        QProcess client;
        QTemporaryDir clientFolder;
        client.start(VNTCLIENT_PATH,
                     {"--host", "127.0.0.1", "--port", QString::number(server.TcpPort()), "--user",
                      "anna", "--workgroup", "WG", "--computer", "PC7", "watch",
                      clientFolder.filePath("phrases.vtp"), "--interval", "1"});
        QVERIFY(client.waitForStarted());
        const auto& table = *window.findChild<QTableView*>("clientsTable");
        QTRY_VERIFY_WITH_TIMEOUT(TableTexts(table).contains("WG\\PC7\\anna"), kTimeout);

        const int udpPort = vnt::test::FreeUdpPort();
        window.Pages().setCurrentIndex(MainWindow::kServer);
        TypeInto(*window.findChild<StdSpinEdit*>("UDPPortEdit"), QString::number(udpPort));
        window.Pages().setCurrentIndex(MainWindow::kPhrases);
        TypeInto(*window.findChild<StdSpinEdit*>("BackCountEdit"), "4");
        auto& update = *window.findChild<QPushButton*>("UpdateBtn");
        QVERIFY(update.isEnabled());
        QTest::mouseClick(&update, Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(ConfigHolds(server, "BackupCount=4"), kTimeout);
        QVERIFY(ConfigHolds(server, "UDPPort=" + std::to_string(udpPort)));
        QTRY_VERIFY_WITH_TIMEOUT(
            !update.isEnabled() && connected.session.State().oldSettings.BackupCount == 4,
            kTimeout);
        QVERIFY(prompts.shown.isEmpty());

        client.terminate();
        QVERIFY(client.waitForFinished());
        window.close();
    }

    void theUpdateCheckAsksWithTheVersionTheOfficeRuns() {
        // A workstation the server knows from an earlier run has told it no version this time.
        auto earlier = std::make_unique<ServerProcess>();
        QCOMPARE(RunClient(*earlier, "OLDPC", {"--client-version", "8.0.120", "status"}), 0);
        earlier->Stop();
        ServerOptions again;
        again.dataDir = earlier->DataDir();
        again.documentsDir = earlier->DocumentsDir();
        ServerProcess server(again);
        ConnectedWindow connected(server);
        QVERIFY(connected.Started());
        QTemporaryDir copies;
        std::vector<std::unique_ptr<QProcess>> workstations;
        for (const char* version : {"8.1.0", "8.0.130"}) {
            auto client = std::make_unique<QProcess>();
            client->start(VNTCLIENT_PATH,
                          {"--host", "127.0.0.1", "--port", QString::number(server.TcpPort()),
                           "--user", "anna", "--workgroup", "WG", "--computer",
                           QString("PC") + version, "--client-version", version, "watch",
                           copies.filePath(version), "--interval", "1"});
            workstations.push_back(std::move(client));
        }
        const auto& table = *connected.window->findChild<QTableView*>("clientsTable");
        QTRY_VERIFY_WITH_TIMEOUT(
            TableTexts(table).contains("8.0.130") && TableTexts(table).contains("8.1.0"), kTimeout);
        QVERIFY(TableTexts(table).contains("WG\\OLDPC\\anna"));
        QCOMPARE(CellOf(table, "WG\\OLDPC\\anna", ClientColumns::Version), QString());

        LoopbackWebServer web;
        web.body = "<vantor><interval>7</interval><info>1</info></vantor>";
        qputenv("VANTOR_UPDATE_URL", web.Url("/update8.php").toEncoded());
        connected.window->findChild<QPushButton*>("CheckBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(web.requests.size(), 1, kTimeout);
        qunsetenv("VANTOR_UPDATE_URL");
        QVERIFY2(web.requests[0].target.contains("version=8.0.130&"), web.requests[0].target);
        for (auto& client : workstations) {
            client->kill();
            client->waitForFinished();
        }
    }

    void historyRestoreAndFileColumnFollowTheWorkstations() {
        ServerProcess server;
        QTemporaryDir files;
        const QString first = files.filePath("first.vtp"), second = files.filePath("second.vtp");
        const QString received = files.filePath("received.vtp");
        vnt::test::WriteFile(server.DefaultPhraseFile(), "original phrases");
        vnt::test::WriteFile(first.toStdString(), "first upload");
        vnt::test::WriteFile(second.toStdString(), "second upload, longer");
        ConnectedWindow connected(server);
        QVERIFY(connected.Started());
        FakePrompts& prompts = connected.prompts;
        MainWindow& window = *connected.window;
        const auto& table = *window.findChild<QTableView*>("clientsTable");
        const auto& history = *window.findChild<QTreeWidget*>("HistoryList");
        window.findChild<ColumnMenu*>("columnMenu")->ItemOf(ClientColumns::File)->trigger();

        // PC1 uploads, PC2 downloads: both hold the current file.
        QCOMPARE(RunClient(server, "PC1", {"put", first}), 0);
        QCOMPARE(RunClient(server, "PC2", {"get", received}), 0);
        const QString current = connected.language.TranslateStr(TextId::FileCurrent);
        const QString outdated = connected.language.TranslateStr(TextId::FileOutdated);
        QTRY_COMPARE_WITH_TIMEOUT(CellOf(table, "WG\\PC2\\anna", ClientColumns::File), current,
                                  kTimeout);
        QCOMPARE(CellOf(table, "WG\\PC1\\anna", ClientColumns::File), current);
        QTRY_COMPARE_WITH_TIMEOUT(history.topLevelItemCount(), 1, kTimeout);
        const QString originalBackup = HistoryNames(history).constFirst();

        // PC1 uploads again: PC2's copy is now outdated, and the History has a newer backup.
        WaitForTheNextSecond();
        QCOMPARE(RunClient(server, "PC1", {"put", second}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(CellOf(table, "WG\\PC2\\anna", ClientColumns::File), outdated,
                                  kTimeout);
        QCOMPARE(CellOf(table, "WG\\PC1\\anna", ClientColumns::File), current);
        QTRY_COMPARE_WITH_TIMEOUT(history.topLevelItemCount(), 2, kTimeout);
        QCOMPARE(HistoryNames(history).constLast(), originalBackup);  // newest first

        // Restoring the oldest backup through the window gives the workstations those bytes.
        window.Pages().setCurrentIndex(MainWindow::kPhrases);
        auto& restore = *window.findChild<QPushButton*>("RestoreBtn");
        QVERIFY(!restore.isEnabled());
        const_cast<QTreeWidget&>(history).setCurrentItem(history.topLevelItem(1));
        QVERIFY(restore.isEnabled());
        prompts.answer = true;
        WaitForTheNextSecond();
        QTest::mouseClick(&restore, Qt::LeftButton);
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked[0].text, TextId::RestoreQuestion);
        QCOMPARE(prompts.asked[0].arguments, QStringList{history.topLevelItem(1)->text(2)});
        QTRY_COMPARE_WITH_TIMEOUT(prompts.shown.size(), 1, kTimeout);
        QCOMPARE(prompts.shown[0].text, TextId::BackupRestored);
        QCOMPARE(QString::fromStdString(vnt::test::ReadFile(server.DefaultPhraseFile())),
                 QString("original phrases"));
        QCOMPARE(RunClient(server, "PC2", {"get", received}), 0);
        QCOMPARE(QString::fromStdString(vnt::test::ReadFile(received.toStdString())),
                 QString("original phrases"));
        // The replaced file is kept as a backup of its own, and the list shows it.
        QTRY_COMPARE_WITH_TIMEOUT(history.topLevelItemCount(), 3, kTimeout);
        window.close();
    }
};

QTEST_MAIN(MainWindowEndToEndTest)
#include "MainWindowEndToEndTest.moc"
