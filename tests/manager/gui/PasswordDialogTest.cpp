// SPDX-License-Identifier: GPL-3.0-or-later
// The password dialog: which fields and buttons it enables while the administrator types, and
// what it hands back.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "manager/core/TextIds.h"
#include "manager/gui/PasswordDialog.h"
#include "tests/manager/gui/WidgetActions.h"

using namespace vnt::manager;
using namespace vnt::manager::test;

// Types into a PasswordDialog through its child widgets, found by object name, and compares
// enabled states and the returned entry with what is expected. Each test builds its own dialog.
// Prepare comes before any typing, since it takes the stored password and empties the fields. The
// dialog is not executed here: keys go straight to the fields, and Entry() is read without OK
// being pressed.
class PasswordDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void controlsFollowTheTyping_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("currentEnabled");
        QTest::addColumn<bool>("okEnabled");
        QTest::addColumn<bool>("manualEnabled");
        // An empty new password equals its empty confirmation, so OK is enabled before a key is
        // pressed.
        QTest::newRow("no password, nothing typed") << ""
                                                    << ""
                                                    << ""
                                                    << "" << false << true << false;
        QTest::newRow("no password, new twice") << ""
                                                << ""
                                                << "abc"
                                                << "abc" << false << true << true;
        // "abc" against "ab" is a mismatch and blocks OK, while the check box already works
        // because a new password has been started.
        QTest::newRow("no password, confirmation half typed") << ""
                                                              << ""
                                                              << "abc"
                                                              << "ab" << false << false << true;
        // The right current password with an empty new pair leaves OK enabled, which is how a
        // password gets removed.
        QTest::newRow("password, right current, rest empty") << "pw"
                                                             << "pw"
                                                             << ""
                                                             << "" << true << true << true;
        // The new pair matches, so the wrong current password alone is what disables OK.
        QTest::newRow("password, wrong current") << "pw"
                                                 << "wrong"
                                                 << "new"
                                                 << "new" << true << false << true;
    }
    void controlsFollowTheTyping() {
        QFETCH(QString, password);
        QFETCH(QString, current);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        PasswordDialog dialog;
        dialog.Prepare(password, false);
        QLineEdit& currentEdit = Find<QLineEdit>(dialog, "CurPassEdit");
        // Without a stored password the field is expected to be disabled and gets no keys. Its
        // state is still compared with the column further down.
        if (currentEdit.isEnabled()) QTest::keyClicks(&currentEdit, current);
        QTest::keyClicks(&Find<QLineEdit>(dialog, "NewPassEdit"), newPassword);
        QTest::keyClicks(&Find<QLineEdit>(dialog, "ConfirmEdit"), confirmation);
        QTEST(currentEdit.isEnabled(), "currentEnabled");
        // The label shares the column of its field, so the two have to be enabled and disabled
        // together.
        QTEST(Find<QLabel>(dialog, "curPasLbl").isEnabled(), "currentEnabled");
        QTEST(Find<QPushButton>(dialog, "OKBtn").isEnabled(), "okEnabled");
        QTEST(Find<QCheckBox>(dialog, "ManualPassCheck").isEnabled(), "manualEnabled");
    }

    void theEntryIsWhatWasTyped() {
        PasswordDialog dialog;
        dialog.Prepare("", false);
        QTest::keyClicks(&Find<QLineEdit>(dialog, "NewPassEdit"), "s3cret");
        QTest::keyClicks(&Find<QLineEdit>(dialog, "ConfirmEdit"), "s3cret");
        Find<QCheckBox>(dialog, "ManualPassCheck").setChecked(true);
        // The entry alone is not the result: ApplyPasswordEntry combines it with the stored
        // password, empty here, and the ticked box comes out as mode 1.
        const PasswordOutcome outcome = ApplyPasswordEntry("", dialog.Entry());
        QCOMPARE(outcome.password, QString("s3cret"));
        QCOMPARE(outcome.mode, 1);
    }

    void preparingEmptiesTheFields() {
        PasswordDialog dialog;
        dialog.Prepare("pw", false);
        QTest::keyClicks(&Find<QLineEdit>(dialog, "CurPassEdit"), "pw");
        QTest::keyClicks(&Find<QLineEdit>(dialog, "NewPassEdit"), "x");
        // The same dialog is prepared a second time, so text left from the first use would show up
        // in the entry. The second argument comes back as typedByUser.
        dialog.Prepare("pw", true);
        const PasswordEntry entry = dialog.Entry();
        QVERIFY(entry.current.isEmpty() && entry.newPassword.isEmpty());
        QVERIFY(entry.typedByUser);
        QVERIFY(Find<QPushButton>(dialog, "OKBtn").isEnabled());
    }

    void fieldsAreMaskedAndTagged() {
        PasswordDialog dialog;
        for (const char* name : {"CurPassEdit", "NewPassEdit", "ConfirmEdit"})
            QCOMPARE(Find<QLineEdit>(dialog, name).echoMode(), QLineEdit::Password);
        // A property that was not set reads as an invalid QVariant, whose toInt() is 0, so a
        // forgotten tag shows up as 0 in the failure message.
        QCOMPARE(dialog.property("tag").toInt(), Tag::PasswordDialog);
        QCOMPARE(Find<QPushButton>(dialog, "CancelBtn").property("tag").toInt(), Tag::CancelButton);
        QCOMPARE(Find<QLabel>(dialog, "ConfLbl").property("tag").toInt(),
                 Tag::ConfirmPasswordCaption);
    }
};

QTEST_MAIN(PasswordDialogTest)
#include "PasswordDialogTest.moc"
