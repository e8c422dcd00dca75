// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard in the manager's dialogs: Tab goes through the controls in reading order and on
// to the dialog's buttons, Enter presses the default button and Escape cancels.
#include <QDialog>
#include <QLineEdit>
#include <QtTest>
#include <memory>

#include "manager/core/LanguageModule.h"
#include "manager/gui/ConfigWizard.h"
#include "manager/gui/PasswordDialog.h"
#include "manager/gui/PortSearchDialog.h"
#include "tests/manager/core/FakePrompts.h"
#include "tests/manager/gui/TabChain.h"
#include "tests/manager/gui/WidgetActions.h"

using namespace vnt::manager;
using namespace vnt::manager::test;

// Opens each dialog by name, as a user would find it, and checks the order of its Tab stops and
// the result after Enter or Escape. Open() builds the dialog, prepares it so that its default
// button can work, and waits until its window is active. The tests then start from the control
// that has the focus. The dialog names tie the test rows to the branches in Open(), so both must
// use the same spelling.
class DialogKeysTest : public QObject {
    Q_OBJECT

    LanguageModule language;
    FakePrompts prompts;

    // The dialog the rows name, shown and active, the focus where it starts.
    std::unique_ptr<QDialog> Open(const QString& dialog) {
        std::unique_ptr<QDialog> opened;
        if (dialog == "password") {
            auto password = std::make_unique<PasswordDialog>();
            password->Prepare(QString(), false);
            // Both fields get the same password, so that Enter on this dialog can end in Accepted.
            Find<QLineEdit>(*password, "NewPassEdit").setText("abc");
            Find<QLineEdit>(*password, "ConfirmEdit").setText("abc");
            opened = std::move(password);
        } else if (dialog == "port search") {
            opened = std::make_unique<PortSearchDialog>();
        } else {
            // The connect function handed to the wizard returns 0 at once, so no server is
            // contacted.
            auto wizard = std::make_unique<ConfigWizard>(
                language, prompts, [](QString&, ConnectFailureMessage&) { return 0; });
            // One of the four names picks the page. A misspelt name would still open the wizard,
            // but with none of these pages made.
            if (dialog == "wizard, server") wizard->MakeServerPage(".");
            if (dialog == "wizard, port") wizard->MakePortPage(1025, 1026);
            if (dialog == "wizard, port found") wizard->MakePortFoundPage(1026);
            if (dialog == "wizard, finished") wizard->MakeFinishPage();
            opened = std::move(wizard);
        }
        opened->show();
        // Focus and key tests need an active window. QVERIFY returns without a value and so cannot
        // be used in this function; qFatal ends the run instead.
        if (!QTest::qWaitForWindowActive(opened.get())) qFatal("%s not active", qPrintable(dialog));
        return opened;
    }

    static QStringList DialogNames() {
        // Every name here needs its branch in Open().
        return {"password",     "port search",        "wizard, server",
                "wizard, port", "wizard, port found", "wizard, finished"};
    }

  private slots:
    void initTestCase() {
        language.SetSource(VANTOR_LANGUAGE_MODULE);
        language.SelectUserLanguage(LanguageModule::DefaultLanguageId);
    }

    void tabGoesThroughTheControlsToTheButtons_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("password") << "password"
                                  << QStringList{"NewPassEdit", "ConfirmEdit", "ManualPassCheck",
                                                 "OKBtn", "CancelBtn"};
        QTest::newRow("port search") << "port search" << QStringList{"CancelBtn"};
        QTest::newRow("wizard, server")
            << "wizard, server" << QStringList{"ServerEdit", "SearchBtn", "NextBtn", "CancelBtn"};
        QTest::newRow("wizard, port")
            << "wizard, port" << QStringList{"PortEdit", "SearchBtn", "NextBtn", "CancelBtn"};
        // The stops are listed from the control that has the focus, so the list begins with
        // NextBtn and PrevBtn is reached last.
        QTest::newRow("wizard, port found")
            << "wizard, port found" << QStringList{"NextBtn", "CancelBtn", "PrevBtn"};
        QTest::newRow("wizard, finished") << "wizard, finished" << QStringList{"NextBtn"};
    }
    void tabGoesThroughTheControlsToTheButtons() {
        QFETCH(QString, dialog);
        QFETCH(QStringList, stops);
        const std::unique_ptr<QDialog> opened = Open(dialog);
        // The first entry of a row is also the control expected to have the focus on opening.
        QCOMPARE(StopName(opened->focusWidget()), stops.first());
        QCOMPARE(TabStops(*opened->focusWidget()), stops);
    }

    void enterAcceptsAndEscapeCancels_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        for (const QString& dialog : DialogNames()) {
            // The port search has CancelBtn as its single stop, so there Enter rejects just as
            // Escape does.
            const int enterResult = dialog == "port search" ? QDialog::Rejected : QDialog::Accepted;
            QTest::addRow("%s, Enter", qPrintable(dialog))
                << dialog << int(Qt::Key_Return) << enterResult;
            QTest::addRow("%s, Escape", qPrintable(dialog))
                << dialog << int(Qt::Key_Escape) << int(QDialog::Rejected);
        }
    }
    void enterAcceptsAndEscapeCancels() {
        QFETCH(QString, dialog);
        QFETCH(int, key);
        const std::unique_ptr<QDialog> opened = Open(dialog);
        // A new QDialog already has the result 0, which equals Rejected. With -1 the test can tell
        // a result that was really set from one never touched.
        opened->setResult(-1);
        QTest::keyClick(opened->focusWidget(), Qt::Key(key));
        QVERIFY(!opened->isVisible());
        // Compares with the column "result" of the current row, without fetching it first.
        QTEST(opened->result(), "result");
    }
};

// Widgets need a QApplication, which this macro creates because the widgets module is in use.
QTEST_MAIN(DialogKeysTest)
#include "DialogKeysTest.moc"
