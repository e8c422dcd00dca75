// The Phrases page: the question before start-only updates, edits landing in the edited
// settings, filling from the state without announcing, Browse and the file mode choice.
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
#include <QtTest>

#include "manager/core/TextIds.h"
#include "manager/gui/PhrasesPage.h"
#include "manager/gui/StdSpinEdit.h"
#include "tests/manager/gui/PageFixture.h"

using namespace vnt::manager;
using namespace vnt::manager::test;

class PhrasesPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PageFixture> fixture;
    std::unique_ptr<PhrasesPage> page;

    QCheckBox& StartOnly() { return Find<QCheckBox>(*page, "FileUpdateCheck"); }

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
        QTest::newRow("while filling, no question") << true << false << 0 << true;
    }
    void tickingStartOnlyAsksFirst() {
        QFETCH(bool, skipDlg);
        QFETCH(bool, answer);
        QFETCH(bool, ticked);
        fixture->State().skipDlg = skipDlg;
        fixture->prompts.answer = answer;
        StartOnly().click();
        QTEST(int(fixture->prompts.asked.size()), "questions");
        for (const FakePrompts::Shown& asked : fixture->prompts.asked) {
            QCOMPARE(asked.caption, TextId::QuestionCaption);
            QCOMPARE(asked.text, TextId::StartOnlyQuestion);
        }
        QCOMPARE(StartOnly().isChecked(), ticked);
        QCOMPARE(fixture->State().edited.fileUpdateStart, ticked);
    }

    void untickingAsksNothing() {
        fixture->prompts.answer = true;
        StartOnly().click();
        StartOnly().click();
        QCOMPARE(fixture->prompts.asked.size(), 1);
        QVERIFY(!fixture->State().edited.fileUpdateStart);
    }

    void editsLandInTheEditedSettings() {
        page->SetFileModeOffered(true);
        QSignalSpy edited(page.get(), &PhrasesPage::edited);
        QTest::keyClicks(&Find<QLineEdit>(*page, "LocationEdit"), "/srv/vantor/phrases.vtp");
        Find<QRadioButton>(*page, "FileModeRadio1").click();
        StdSpinEdit& backups = Find<StdSpinEdit>(*page, "BackCountEdit");
        QTest::keyClick(&backups, Qt::Key_Up, Qt::ControlModifier);
        const EditedSettings& settings = fixture->State().edited;
        QCOMPARE(settings.location, QString("/srv/vantor/phrases.vtp"));
        QCOMPARE(settings.fileMode, 1);
        QCOMPARE(settings.backupCount, 11);
        QCOMPARE(edited.count(), int(QString("/srv/vantor/phrases.vtp").size()) + 2);
    }

    void theBackupCountSpansItsRange() {
        StdSpinEdit& backups = Find<StdSpinEdit>(*page, "BackCountEdit");
        QTest::keyClick(&backups, Qt::Key_PageUp);
        QCOMPARE(fixture->State().edited.backupCount, 9999999);
        QTest::keyClick(&backups, Qt::Key_PageDown);
        QCOMPARE(fixture->State().edited.backupCount, 1);
    }

    void showingTheEditedSettingsAnnouncesAndAsksNothing() {
        EditedSettings& settings = fixture->State().edited;
        settings = EditedSettings{"/data/phrases.vtp", 1, true, 25, 1026, 1037};
        QSignalSpy edited(page.get(), &PhrasesPage::edited);
        page->ShowEditedSettings();
        QCOMPARE(Find<QLineEdit>(*page, "LocationEdit").text(), settings.location);
        QVERIFY(Find<QRadioButton>(*page, "FileModeRadio1").isChecked());
        QVERIFY(StartOnly().isChecked());
        QCOMPARE(Find<StdSpinEdit>(*page, "BackCountEdit").Position(), 25);
        QCOMPARE(edited.count(), 0);
        QVERIFY(fixture->prompts.asked.isEmpty());
    }

    void browseFollowsItsSetter() {
        page->SetBrowseEnabled(false);
        QVERIFY(!Find<QPushButton>(*page, "BrowseBtn").isEnabled());
        page->SetBrowseEnabled(true);
        QVERIFY(Find<QPushButton>(*page, "BrowseBtn").isEnabled());
    }

    void browsingPutsTheChosenFileIntoTheLocation() {
        QTemporaryDir folder;
        const QString file = folder.filePath("team.vtp");
        QFile phrases(file);
        QVERIFY(phrases.open(QIODevice::WriteOnly));
        phrases.close();
        QStringList filters;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            filters = dialog->nameFilters();
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept();
        });
        Find<QPushButton>(*page, "BrowseBtn").click();
        QCOMPARE(filters, QStringList{"Vantor Files (*.vtp *.vt3)"});
        QCOMPARE(Find<QLineEdit>(*page, "LocationEdit").text(), file);
        QCOMPARE(fixture->State().edited.location, file);
    }

    void theFileModeIsOfferedOnlyWhenAsked() {
        auto& group = Find<QGroupBox>(*page, "FileModeRadio");
        QVERIFY(!group.isVisibleTo(page.get()));
        page->SetFileModeOffered(true);
        QVERIFY(group.isVisibleTo(page.get()));
    }

    void theFileStatusIsShown() {
        page->ShowFileStatus({"Being edited by ws7 (10.0.0.7)", StatusLine::Tone::Good});
        QCOMPARE(Find<QLabel>(*page, "FileStatLbl").text(),
                 QString("Being edited by ws7 (10.0.0.7)"));
    }
};

QTEST_MAIN(PhrasesPageTest)
#include "PhrasesPageTest.moc"
