// SPDX-License-Identifier: GPL-3.0-or-later
// The manager's notice about damaged client lists against the real vntserver: shown while the
// server reports the damage, its Acknowledge button asks first, and once the server has taken
// the acknowledgement the notice goes and new clients get the default rights again.
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <filesystem>

#include "manager/core/TextIds.h"
#include "manager/gui/ListDamageNotice.h"
#include "tests/manager/integration/ManagerWindow.h"
#include "tests/support/ServerTraffic.h"
#include "tests/support/TempFolder.h"

using namespace vnt;
using namespace vnt::manager;
using vnt::manager::test::ManagerWindow;

namespace {

// Follows one damaged client list from the server's start to the administrator's acknowledgement.
// The notice is checked against the server's damaged-lists.txt, first after a refused question and
// then after an accepted one. The order matters, since the second click needs the notice that the
// first left in place.
constexpr int kTimeout = 10000;

}  // namespace

class ListDamageNoticeTest : public QObject {
    Q_OBJECT

  private slots:
    void theNoticeStaysUntilTheAdministratorAcknowledgesTheDamage() {
        vnt::test::TempFolder data;
        // The byte 0xFF never occurs in valid UTF-8, which makes this entry unreadable. The file
        // must be there before the server starts.
        vnt::test::WriteFile(data / "clients.txt", "VantorKnownClients 1\n0\t\xFF\tPC\tWG\tanna\n");
        vnt::test::ServerOptions options;
        options.dataDir = data.Path();
        vnt::test::ServerProcess server(options);

        ManagerWindow manager(server.PipePath());
        manager.session.ConnectPipe(".", true);
        auto* notice = manager.window->findChild<ListDamageNotice*>("ListDamageNotice");
        QVERIFY(notice);
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), kTimeout);
        QVERIFY(notice->findChild<QLabel*>("ListDamageLbl")->text().contains("clients.txt"));
        auto* acknowledge = notice->findChild<QPushButton*>("AcknowledgeDamageBtn");
        QCOMPARE(acknowledge->text(),
                 manager.language.TranslateStr(TextId::AcknowledgeDamageButton));

        manager.prompts.answer = false;
        acknowledge->click();
        QCOMPARE(manager.prompts.asked.size(), 1);
        QCOMPARE(manager.prompts.asked[0].text, TextId::AcknowledgeDamageQuestion);
        QCOMPARE(manager.prompts.asked[0].arguments, QStringList{"clients.txt"});
        // A refusal gives no signal to wait for, so this leaves time for a wrongly sent command to
        // take effect.
        QTest::qWait(300);
        QVERIFY(notice->isVisible());
        QVERIFY(std::filesystem::exists(data / "damaged-lists.txt"));

        manager.prompts.answer = true;
        acknowledge->click();
        QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), kTimeout);
        // Not waited for: the record must already be gone when the notice disappears.
        QVERIFY(!std::filesystem::exists(data / "damaged-lists.txt"));
        QVERIFY(manager.prompts.shown.isEmpty());
        // Registered only after the acknowledgement, so the reply shows the rights given from then
        // on.
        auto anna = vnt::test::Registered(server, "anna");
        QCOMPARE(anna->Connection().Command("CANWRITE").code, 220);
    }
};

QTEST_MAIN(ListDamageNoticeTest)
#include "ListDamageNoticeTest.moc"
