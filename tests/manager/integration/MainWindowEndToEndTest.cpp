// The whole manager against the real vntserver: the real main window (offscreen) connects to
// the server's admin socket, shows a workstation that vntclient registers, and sends the
// backup count and UDP port changed in its widgets when Update is pressed; the server's
// config.ini then holds them.
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "manager/gui/MainWindow.h"
#include "manager/gui/StdSpinEdit.h"
#include "tests/manager/core/FakePrompts.h"
#include "tests/manager/gui/WindowTestParts.h"
#include "tests/support/ServerProcess.h"

using namespace vnt;
using namespace vnt::manager;
using vnt::manager::test::FakePrompts;
using vnt::manager::test::RefusingUpdatePrompt;
using vnt::manager::test::TypeInto;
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

bool ConfigHolds(const ServerProcess& server, const std::string& line) {
    return server.ReadConfig().find(line) != std::string::npos;
}

}  // namespace

class MainWindowEndToEndTest : public QObject {
    Q_OBJECT

  private slots:
    void aWorkstationShowsAndChangedSettingsReachTheServer() {
        ServerProcess server;
        QTemporaryDir folder;
        FakePrompts prompts;
        RefusingUpdatePrompt updatePrompt;
        LanguageModule language;
        language.SetSource(VANTOR_LANGUAGE_MODULE);
        language.SelectUserLanguage(LanguageModule::DefaultLanguageId);
        DebugTrace trace(folder.path());
        AdminConnection connection(AdminConnection::DefaultTransports(server.PipePath()));
        ManagerSession session(connection, prompts, "8.1.0");
        const ManagerSettingsFile settingsFile(
            SettingsFolders::Resolve(folder.filePath("config"), folder.filePath("none")));
        MainWindow window({session,
                           prompts,
                           updatePrompt,
                           language,
                           trace,
                           settingsFile,
                           {},
                           "8.1.0",
                           "officepc"});
        window.LoadManagerSettings();
        window.show();
        window.ConnectAtStart();
        QTRY_VERIFY_WITH_TIMEOUT(session.IsConnected() && session.State().isStartFinished,
                                 kTimeout);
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
            !update.isEnabled() && session.State().oldSettings.BackupCount == 4, kTimeout);
        QVERIFY(prompts.shown.isEmpty());

        client.terminate();
        QVERIFY(client.waitForFinished());
        window.close();
    }
};

QTEST_MAIN(MainWindowEndToEndTest)
#include "MainWindowEndToEndTest.moc"
