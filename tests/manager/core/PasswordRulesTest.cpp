// SPDX-License-Identifier: GPL-3.0-or-later
// The password dialog's rules: when OK and the "users must enter" box are enabled, and the
// password and mode that OK leaves.
#include <QtTest>

#include "manager/core/PasswordRules.h"

using namespace vnt::manager;

// Drives the password dialog's rules as plain functions, without showing a dialog. Each row gives
// the password now set and what the fields hold; the helpers declare those shared columns and turn
// the fetched ones into a PasswordEntry. One table checks which controls are enabled, the other
// checks the password, mode and removed flag left after OK.
class PasswordRulesTest : public QObject {
    Q_OBJECT

    static void AddEntryColumns() {
        // Row values are matched to columns by order, so a test must call this before adding its
        // own result columns.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("typedByUser");
    }
    // QFETCH looks up the current row by variable name, so these names must equal the column
    // names. The existing password is left out because the rules take it as a separate argument.
    static PasswordEntry FetchedEntry() {
        QFETCH(QString, current);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(bool, typedByUser);
        return {current, newPassword, confirmation, typedByUser};
    }

  private slots:
    void buttonsFollowTheFields_data() {
        AddEntryColumns();
        QTest::addColumn<bool>("okEnabled");
        QTest::addColumn<bool>("typedByUserEnabled");
        // The last three values of a row are typedByUser, then the expected state of OK and of the
        // box. With no password and nothing entered, OK is allowed but the box has nothing to
        // apply to.
        QTest::newRow("no password, all empty") << ""
                                                << ""
                                                << ""
                                                << "" << false << true << false;
        QTest::newRow("no password, new twice") << ""
                                                << ""
                                                << "abc"
                                                << "abc" << false << true << true;
        // The box follows the new password alone: it is enabled here despite the mismatch that
        // blocks OK, and disabled in the next row, where only the confirmation is filled.
        QTest::newRow("no password, confirmation differs") << ""
                                                           << ""
                                                           << "abc"
                                                           << "abd" << false << false << true;
        QTest::newRow("no password, confirmation only") << ""
                                                        << ""
                                                        << ""
                                                        << "abc" << false << false << false;
        // The current password may stay blank as long as no new one is entered; this is how the
        // box alone can be changed.
        QTest::newRow("password, all empty") << "pw"
                                             << ""
                                             << ""
                                             << "" << false << true << true;
        QTest::newRow("password, right current, new twice") << "pw"
                                                            << "pw"
                                                            << "new"
                                                            << "new" << false << true << true;
        // OK is enabled because this combination is the way to remove the password, as the second
        // table shows.
        QTest::newRow("password, right current, rest empty") << "pw"
                                                             << "pw"
                                                             << ""
                                                             << "" << false << true << true;
        QTest::newRow("password, wrong current") << "pw"
                                                 << "px"
                                                 << "new"
                                                 << "new" << false << false << true;
        // A wrong current password blocks OK even when no new one is entered, so a typing error is
        // not taken for "no change".
        QTest::newRow("password, wrong current alone") << "pw"
                                                       << "px"
                                                       << ""
                                                       << "" << false << false << true;
        // Case matters: "PW" does not match "pw".
        QTest::newRow("current is compared exactly") << "pw"
                                                     << "PW"
                                                     << ""
                                                     << "" << false << false << true;
    }
    void buttonsFollowTheFields() {
        QFETCH(QString, password);
        const PasswordEntry entry = FetchedEntry();
        // QTEST compares the result with the row's column of the given name.
        QTEST(PasswordOkEnabled(password, entry), "okEnabled");
        QTEST(TypedByUserEnabled(password, entry), "typedByUserEnabled");
    }

    void okGivesPasswordAndMode_data() {
        AddEntryColumns();
        QTest::addColumn<QString>("expectedPassword");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("removed");
        // Mode 1 stands for a ticked box and mode 2 for an unticked one.
        QTest::newRow("no password, new twice, typed by user")
            << ""
            << ""
            << "abc"
            << "abc" << true << "abc" << 1 << false;
        QTest::newRow("no password, new twice, supplied by the program")
            << ""
            << ""
            << "abc"
            << "abc" << false << "abc" << 2 << false;
        QTest::newRow("no password, all empty") << ""
                                                << ""
                                                << ""
                                                << "" << false << "" << 0 << false;
        // With no password before or after, the mode is 0 and the tick has no effect.
        QTest::newRow("no password, all empty, box ticked") << ""
                                                            << ""
                                                            << ""
                                                            << "" << true << "" << 0 << false;
        // The password is gone, yet the mode is 2 and not 0, because it is worked out while "pw"
        // still counts. Deciding it after the removal would give 0.
        QTest::newRow("removed while unticked: mode decided with the old password")
            << "pw"
            << "pw"
            << ""
            << "" << false << "" << 2 << true;
        QTest::newRow("removed while ticked") << "pw"
                                              << "pw"
                                              << ""
                                              << "" << true << "" << 1 << true;
        QTest::newRow("changed") << "pw"
                                 << "pw"
                                 << "new"
                                 << "new" << true << "new" << 1 << false;
        // Entering the old password as the new one is an ordinary change and not a removal, so the
        // flag stays false.
        QTest::newRow("same password again keeps it") << "pw"
                                                      << "pw"
                                                      << "pw"
                                                      << "pw" << false << "pw" << 2 << false;
        // With all three fields blank the old password is kept and only the mode changes. What
        // separates this from a removal is that the current password was not entered.
        QTest::newRow("only the box changed") << "pw"
                                              << ""
                                              << ""
                                              << "" << true << "pw" << 1 << false;
    }
    void okGivesPasswordAndMode() {
        QFETCH(QString, password);
        // The outcome is computed without asking whether OK was enabled, so the rows here use only
        // entries that the first table's rules would accept.
        const PasswordOutcome outcome = ApplyPasswordEntry(password, FetchedEntry());
        QTEST(outcome.password, "expectedPassword");
        QTEST(outcome.mode, "mode");
        QTEST(outcome.removed, "removed");
    }

    void theCurrentFieldCountsOnlyWithAPassword() {
        // Without a password there is nothing to confirm, so the field for the current one is
        // disabled.
        QVERIFY(!CurrentPasswordEnabled(""));
        QVERIFY(CurrentPasswordEnabled("pw"));
    }
};

QTEST_MAIN(PasswordRulesTest)
#include "PasswordRulesTest.moc"
