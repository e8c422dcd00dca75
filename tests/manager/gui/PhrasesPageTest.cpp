// SPDX-License-Identifier: GPL-3.0-or-later
// The Phrases page: the question before start-only updates, edits landing in the edited
// settings, filling from the state without announcing, Browse and the file mode choice, the
// History list with Restore and the release of the edit lock.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "manager/core/TextIds.h"
#include "manager/gui/PhrasesPage.h"
#include "manager/gui/StdSpinEdit.h"
#include "tests/manager/gui/PageFixture.h"

using namespace vnt::manager;
using namespace vnt::manager::test;

// Runs a PhrasesPage on a fixture that supplies the session, recorded prompts, the language and a
// fake transport, so neither a server nor a message box is needed. User actions go in through the
// child widgets and are checked in the edited settings of the state, in the recorded prompts or in
// the messages the transport wrote. Server messages take the other way: they are delivered to the
// transport, worked off by HandlePending and drawn by ShowRecovery. Fixture and page are new for
// each test and each data row, so the records start fresh.
class PhrasesPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PageFixture> fixture;
    // Built on the fixture's session, prompts and language, so it has to go before the fixture
    // does. The declaration order gives that on destruction, and cleanup() keeps the same order.
    std::unique_ptr<PhrasesPage> page;

    // These helpers look the widget up on each call instead of keeping a reference, because
    // theHistoryNamesWhoSavedEachVersion replaces the page in the middle of the test.
    QCheckBox& StartOnly() { return Find<QCheckBox>(*page, "FileUpdateCheck"); }
    QTreeWidget& History() { return Find<QTreeWidget>(*page, "HistoryList"); }
    QPushButton& Restore() { return Find<QPushButton>(*page, "RestoreBtn"); }
    QPushButton& ReleaseLock() { return Find<QPushButton>(*page, "ReleaseLockBtn"); }

    // Connects to a fake server and has it say the messages; the page shows the result as the
    // window's UpdateControls makes it. What was sent so far is forgotten.
    FakeTransport* ConnectAndReceive(const QStringList& messages) {
        FakeTransport* server = fixture->Connected(".");
        // The order matters: the frames arrive, HandlePending works them off, and ShowRecovery
        // then brings the page up to date. Drawing earlier would show the situation before the
        // messages.
        server->Deliver(ServerFrames(messages));
        fixture->session.Replies().HandlePending();
        page->ShowRecovery();
        // Cleared last, so that a test comparing the whole list sees just what its own click sent
        // and not the traffic of connecting.
        server->written.clear();
        return server;
    }
    QStringList ShownHistory() {
        QStringList rows;
        for (int row = 0; row < History().topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = History().topLevelItem(row);
            // Column 0 is the file name and column 2 the time. The size in column 1 depends on the
            // locale and is checked separately. The separator is '|' because a file name in these
            // tests contains a semicolon.
            rows << item->text(0) + '|' + item->text(2);
        }
        return rows;
    }

  private slots:
    void init() {
        fixture = std::make_unique<PageFixture>();
        page = std::make_unique<PhrasesPage>(fixture->session, fixture->prompts, fixture->language);
    }
    void cleanup() {
        page.reset();
        fixture.reset();
    }

    void tickingStartOnlyAsksFirst_data() {
        QTest::addColumn<bool>("skipDlg");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("yes") << false << true << 1 << true;
        QTest::newRow("no unticks") << false << false << 1 << false;
        // The answer is set to no, so a question asked by mistake would take the tick away. The
        // tick staying shows that skipDlg suppressed the question.
        QTest::newRow("while filling, no question") << true << false << 0 << true;
    }
    void tickingStartOnlyAsksFirst() {
        QFETCH(bool, skipDlg);
        QFETCH(bool, answer);
        QFETCH(bool, ticked);
        fixture->State().skipDlg = skipDlg;
        fixture->prompts.answer = answer;
        // click() toggles the box as a user would. The question follows the tick, and a no takes
        // it back, in the box as well as in the edited settings.
        StartOnly().click();
        // QTEST reads the column with the type of the actual value, so the size has to be cast to
        // the column's int.
        QTEST(int(fixture->prompts.asked.size()), "questions");
        for (const FakePrompts::Shown& asked : fixture->prompts.asked) {
            QCOMPARE(asked.caption, TextId::QuestionCaption);
            QCOMPARE(asked.text, TextId::StartOnlyQuestion);
        }
        QCOMPARE(StartOnly().isChecked(), ticked);
        QCOMPARE(fixture->State().edited.fileUpdateStart, ticked);
    }

    void untickingAsksNothing() {
        // With yes as the answer the first click leaves the box ticked. The second click unticks
        // it, and the count stays at the one question from the first.
        fixture->prompts.answer = true;
        StartOnly().click();
        StartOnly().click();
        QCOMPARE(fixture->prompts.asked.size(), 1);
        QVERIFY(!fixture->State().edited.fileUpdateStart);
    }

    void editsLandInTheEditedSettings() {
        page->SetFileModeOffered(true);
        QSignalSpy edited(page.get(), &PhrasesPage::edited);
        // The keys are added to what the field holds, so the comparison below also shows that the
        // location starts out empty.
        QTest::keyClicks(&Find<QLineEdit>(*page, "LocationEdit"), "/srv/vantor/phrases.vtp");
        Find<QRadioButton>(*page, "FileModeRadio1").click();
        StdSpinEdit& backups = Find<StdSpinEdit>(*page, "BackCountEdit");
        QTest::keyClick(&backups, Qt::Key_Up, Qt::ControlModifier);
        const EditedSettings& settings = fixture->State().edited;
        QCOMPARE(settings.location, QString("/srv/vantor/phrases.vtp"));
        QCOMPARE(settings.fileMode, 1);
        QCOMPARE(settings.backupCount, 11);
        // One announcement for each typed character, one for the radio button and one for the spin
        // step: the path has 23 characters, so 25 in total.
        QCOMPARE(edited.count(), int(QString("/srv/vantor/phrases.vtp").size()) + 2);
    }

    void theBackupCountSpansItsRange() {
        StdSpinEdit& backups = Find<StdSpinEdit>(*page, "BackCountEdit");
        // Page Up and Page Down jump to the ends of the range instead of moving by a step: first
        // to 9999999, then to 1.
        QTest::keyClick(&backups, Qt::Key_PageUp);
        QCOMPARE(fixture->State().edited.backupCount, 9999999);
        QTest::keyClick(&backups, Qt::Key_PageDown);
        QCOMPARE(fixture->State().edited.backupCount, 1);
    }

    void showingTheEditedSettingsAnnouncesAndAsksNothing() {
        EditedSettings& settings = fixture->State().edited;
        // Assigned through the reference, so the state changes while the widgets still show the
        // old values. ShowEditedSettings alone has to carry the new ones over.
        settings = EditedSettings{"/data/phrases.vtp", 1, true, 25, 1026, 1037};
        QSignalSpy edited(page.get(), &PhrasesPage::edited);
        page->ShowEditedSettings();
        QCOMPARE(Find<QLineEdit>(*page, "LocationEdit").text(), settings.location);
        QVERIFY(Find<QRadioButton>(*page, "FileModeRadio1").isChecked());
        // Ticked by the page and not by a click, so the start-only question must not appear. The
        // checks on the spy and the prompts below confirm that filling counts neither as an edit
        // nor as a decision.
        QVERIFY(StartOnly().isChecked());
        QCOMPARE(Find<StdSpinEdit>(*page, "BackCountEdit").Position(), 25);
        QCOMPARE(edited.count(), 0);
        QVERIFY(fixture->prompts.asked.isEmpty());
    }

    void browseFollowsItsSetter() {
        // Switched off and then on, so the result does not depend on how the button starts.
        page->SetBrowseEnabled(false);
        QVERIFY(!Find<QPushButton>(*page, "BrowseBtn").isEnabled());
        page->SetBrowseEnabled(true);
        QVERIFY(Find<QPushButton>(*page, "BrowseBtn").isEnabled());
    }

    void browsingPutsTheChosenFileIntoTheLocation() {
        QTemporaryDir folder;
        const QString file = folder.filePath("team.vtp");
        // The file is really created, because a dialog that asks for existing files would not
        // accept a missing name.
        QFile phrases(file);
        QVERIFY(phrases.open(QIODevice::WriteOnly));
        phrases.close();
        QStringList filters;
        // The click on Browse does not return while the dialog is open, so the steps are queued
        // beforehand. The zero timer fires once the dialog's own event loop runs, when it is the
        // active modal widget. QVERIFY in here leaves just the lambda, yet still records the
        // failure.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Copied while the dialog exists and compared after it has closed.
            filters = dialog->nameFilters();
            dialog->selectFile(file);
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base is virtual and still runs the file dialog's version.
            static_cast<QDialog*>(dialog)->accept();
        });
        Find<QPushButton>(*page, "BrowseBtn").click();
        QCOMPARE(filters, QStringList{"Vantor Files (*.vtp *.vt3)"});
        QCOMPARE(Find<QLineEdit>(*page, "LocationEdit").text(), file);
        QCOMPARE(fixture->State().edited.location, file);
    }

    void theFileModeIsOfferedOnlyWhenAsked() {
        auto& group = Find<QGroupBox>(*page, "FileModeRadio");
        // The page itself is not shown in the tests, so isVisible() would be false in either case.
        // isVisibleTo() tells whether the group would appear if the page were shown.
        QVERIFY(!group.isVisibleTo(page.get()));
        page->SetFileModeOffered(true);
        QVERIFY(group.isVisibleTo(page.get()));
    }

    void theFileStatusIsShown() {
        // The status is handed in ready-made, so this needs no connection. The text is what gets
        // compared, not the tone.
        page->ShowFileStatus({"Being edited by ws7 (10.0.0.7)", StatusLine::Tone::Good});
        QCOMPARE(Find<QLabel>(*page, "FileStatLbl").text(),
                 QString("Being edited by ws7 (10.0.0.7)"));
    }
    void theHistoryListsTheBackupsNewestFirst() {
        // The second name contains the separator, so the fields have to be counted from the end:
        // the last is the time, the one before it the size 1024, and the rest is the name
        // "team;old.vtp.1.bak". "backupsend" closes the listing. The rows appear in the order
        // sent, which is newest first.
        ConnectAndReceive({"backup:team.vtp.2.bak;2048;15.12.2026 10:00:00",
                           "backup:team;old.vtp.1.bak;1024;14.12.2026 09:00:00", "backupsend"});
        QCOMPARE(ShownHistory(), (QStringList{"team.vtp.2.bak|15.12.2026 10:00:00",
                                              "team;old.vtp.1.bak|14.12.2026 09:00:00"}));
        // The expected size is formatted with the same locale call, so the digit grouping may
        // differ between machines without failing the test.
        QCOMPARE(History().topLevelItem(0)->text(1), QLocale().toString(2048));
        QVERIFY(!Restore().isEnabled());  // nothing selected yet
        History().setCurrentItem(History().topLevelItem(1));
        QVERIFY(Restore().isEnabled());

        // A new listing with a newer backup keeps the same backup selected.
        fixture->transports.Last()->Deliver(
            ServerFrames({"backup:team.vtp.3.bak;4096;16.12.2026 08:00:00",
                          "backup:team.vtp.2.bak;2048;15.12.2026 10:00:00",
                          "backup:team;old.vtp.1.bak;1024;14.12.2026 09:00:00", "backupsend"}));
        fixture->session.Replies().HandlePending();
        page->ShowRecovery();
        QCOMPARE(History().topLevelItemCount(), 3);
        // The selected backup has moved from row 1 to row 2. A selection kept by row number would
        // now sit on team.vtp.2.bak, so it has to follow the name.
        QCOMPARE(History().selectedItems().value(0)->text(0), QString("team;old.vtp.1.bak"));

        // Disconnecting ends the listing, but the page learns of it through ShowRecovery. With no
        // row left to select, Restore goes off too.
        fixture->session.Disconnect();
        page->ShowRecovery();
        QCOMPARE(History().topLevelItemCount(), 0);
        QVERIFY(!Restore().isEnabled());
    }

    void theHistoryNamesWhoSavedEachVersion_data() {
        QTest::addColumn<int>("userLanguage");
        QTest::addColumn<QStringList>("texts");  // header, restore, workstation, unknown
        // The workstation name is the same in both rows, since it is data from the server. The
        // header, the restore note and "unknown" are translated.
        QTest::newRow("English") << 9
                                 << QStringList{"Saved by", "root (restore)", "WG\\PC7\\anna",
                                                "unknown"};
        QTest::newRow("German") << 7
                                << QStringList{"Gespeichert von", "root (Wiederherstellung)",
                                               "WG\\PC7\\anna", "unbekannt"};
    }
    void theHistoryNamesWhoSavedEachVersion() {
        QFETCH(int, userLanguage);
        QFETCH(QStringList, texts);
        fixture->language.SetSource(VANTOR_LANGUAGE_MODULE);
        fixture->language.SelectUserLanguage(userLanguage);
        // init() built the page before the language was chosen, so it is built again to get its
        // texts in the selected language.
        page = std::make_unique<PhrasesPage>(fixture->session, fixture->prompts, fixture->language);
        // A backupby message belongs to the backup sent just before it. The admin record without
        // an address becomes "root (restore)", the client record shows its workstation name, and
        // the last backup has no such message and so counts as unknown.
        ConnectAndReceive(
            {"backup:team.vtp.3.bak;3;16.12.2026 08:00:00",
             "backupby:2026-12-16T08:00:00Z;2026-12-16T08:00:00Z;admin;;root",
             "backup:team.vtp.2.bak;2;15.12.2026 10:00:00",
             "backupby:2026-12-15T10:00:00Z;2026-12-15T10:00:00Z;client;10.0.0.7;WG\\PC7\\anna",
             "backup:team.vtp.1.bak;1;14.12.2026 09:00:00", "backupsend"});
        QCOMPARE(History().headerItem()->text(3), texts[0]);
        QCOMPARE(History().topLevelItem(0)->text(3), texts[1]);
        QCOMPARE(History().topLevelItem(1)->text(3), texts[2]);
        // The workstation's address is the tool tip of its name.
        QCOMPARE(History().topLevelItem(1)->toolTip(3), QString("WG\\PC7\\anna (10.0.0.7)"));
        QCOMPARE(History().topLevelItem(2)->text(3), texts[3]);
    }

    void restoreAsksNamingTheTimeAndSendsOnlyOnYes_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("renewedWhileAsking");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("yes") << true << false << QStringList{"restorebackup:team;old.vtp.1.bak"};
        QTest::newRow("no") << false << false << QStringList{};
        // The list arriving during the question no longer holds the chosen backup. The yes must
        // still send the name the question was about.
        QTest::newRow("yes while a new list arrives")
            << true << true << QStringList{"restorebackup:team;old.vtp.1.bak"};
    }
    void restoreAsksNamingTheTimeAndSendsOnlyOnYes() {
        QFETCH(bool, answer);
        QFETCH(bool, renewedWhileAsking);
        FakeTransport* server =
            ConnectAndReceive({"backup:team.vtp.2.bak;2048;15.12.2026 10:00:00",
                               "backup:team;old.vtp.1.bak;1024;14.12.2026 09:00:00", "backupsend"});
        History().setCurrentItem(History().topLevelItem(1));
        fixture->prompts.answer = answer;
        // The fake prompt runs this while the question is open. ShowRecovery then refills the
        // list, so the name to restore has to be taken before asking and not from the selection
        // afterwards.
        fixture->prompts.whileAsked = [&] {
            if (!renewedWhileAsking) return;
            server->Deliver(
                ServerFrames({"backup:team.vtp.3.bak;1;16.12.2026 08:00:00", "backupsend"}));
            fixture->session.Replies().HandlePending();
            page->ShowRecovery();
        };
        Restore().click();
        QCOMPARE(fixture->prompts.asked.size(), 1);
        QCOMPARE(fixture->prompts.asked[0].caption, TextId::QuestionCaption);
        QCOMPARE(fixture->prompts.asked[0].text, TextId::RestoreQuestion);
        // The question names the time of the selected row 1, not that of the newest backup.
        QCOMPARE(fixture->prompts.asked[0].arguments, QStringList{"14.12.2026 09:00:00"});
        // The whole list is compared, so after a no not a single message may have been sent since
        // connecting.
        QTEST(server->written, "sent");
    }

    void restoreSaysWhyItCannotBeDoneInsteadOfAsking_data() {
        QTest::addColumn<QString>("fileStatus");
        QTest::addColumn<int>("text");
        QTest::addColumn<QStringList>("arguments");
        // The part after the semicolon names who holds the file and becomes the argument of the
        // message. The read-only row has no holder and so no argument.
        QTest::newRow("a workstation edits")
            << "getfilestats:0;WG\\ws7" << TextId::RestoreLocked << QStringList{"WG\\ws7"};
        QTest::newRow("read-only") << "getfilestats:1;" << TextId::RestoreReadOnly << QStringList{};
    }
    void restoreSaysWhyItCannotBeDoneInsteadOfAsking() {
        QFETCH(QString, fileStatus);
        FakeTransport* server =
            ConnectAndReceive({"cladd:10.0.0.7;1;1;WG\\ws7;;8.1.0;0;0;1;0;", fileStatus,
                               "backup:team.vtp.2.bak;2048;15.12.2026 10:00:00", "backupsend"});
        History().setCurrentItem(History().topLevelItem(0));
        // Set to yes so that a question asked by mistake would lead to a restore and be caught by
        // the last check.
        fixture->prompts.answer = true;
        Restore().click();
        // The fake prompts keep questions in asked and plain messages in shown. A refusal has to
        // appear in the second list and leave the first empty.
        QVERIFY(fixture->prompts.asked.isEmpty());
        QCOMPARE(fixture->prompts.shown.size(), 1);
        QCOMPARE(fixture->prompts.shown[0].caption, TextId::NotDoneCaption);
        QTEST(fixture->prompts.shown[0].text, "text");
        QTEST(fixture->prompts.shown[0].arguments, "arguments");
        QVERIFY(!server->written.contains(QStringLiteral("restorebackup:team.vtp.2.bak")));
    }

    void releaseEditLockIsOfferedWhileAClientHoldsIt() {
        ConnectAndReceive({"getfilestats:0;"});
        QVERIFY(!ReleaseLock().isVisibleTo(page.get()));
        // A second connection on the same page, this time with a client record and a file status
        // naming that client as the holder.
        FakeTransport* server = ConnectAndReceive(
            {"cladd:10.0.0.7;1;1;WG\\ws7;;8.1.0;0;0;1;0;", "getfilestats:0;WG\\ws7"});
        QVERIFY(ReleaseLock().isVisibleTo(page.get()) && ReleaseLock().isEnabled());
        // The same server now reports an empty holder, and the button has to disappear again
        // without a new connection.
        server->Deliver(ServerFrames({"getfilestats:0;"}));
        fixture->session.Replies().HandlePending();
        page->ShowRecovery();
        QVERIFY(!ReleaseLock().isVisibleTo(page.get()));
    }

    void releaseAsksNamingTheClientAndSendsItsIdOnlyOnYes_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QStringList>("sent");
        const QString ws7 = "cladd:10.0.0.7;1;1;WG\\ws7;;8.1.0;0;0;1;0;";
        QTest::newRow("yes") << ws7 << true << "WG\\ws7 (10.0.0.7)"
                             << QStringList{"releaselock:WG\\ws7"};
        QTest::newRow("no") << ws7 << false << "WG\\ws7 (10.0.0.7)" << QStringList{};
        // The list holds ws8 while the lock belongs to ws7, so no address can be found and the
        // question names the holder alone. The release is sent all the same, because its id comes
        // from the file status and not from the client list.
        QTest::newRow("holder not in the list")
            << "cladd:10.0.0.8;1;1;WG\\ws8;;8.1.0;0;0;1;0;" << true << "WG\\ws7"
            << QStringList{"releaselock:WG\\ws7"};
    }
    void releaseAsksNamingTheClientAndSendsItsIdOnlyOnYes() {
        QFETCH(QString, record);
        QFETCH(bool, answer);
        QFETCH(QString, named);
        FakeTransport* server = ConnectAndReceive({record, "getfilestats:0;WG\\ws7"});
        fixture->prompts.answer = answer;
        ReleaseLock().click();
        QCOMPARE(fixture->prompts.asked.size(), 1);
        QCOMPARE(fixture->prompts.asked[0].text, TextId::ReleaseLockQuestion);
        QCOMPARE(fixture->prompts.asked[0].arguments, QStringList{named});
        QTEST(server->written, "sent");
    }
};

QTEST_MAIN(PhrasesPageTest)
#include "PhrasesPageTest.moc"
