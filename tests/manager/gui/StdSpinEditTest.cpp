// SPDX-License-Identifier: GPL-3.0-or-later
// The numeric field: steps with Ctrl/Shift, the ends of the range, clamping on leaving, the
// default for an emptied field, key filtering and the range setters.
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QtTest>
#include <limits>

#include "manager/gui/StdSpinEdit.h"
#include "tests/manager/gui/WidgetActions.h"

using namespace vnt::manager;
using vnt::manager::test::Leave;

namespace {

// Drives a StdSpinEdit through the events a user causes and compares the resulting position, text
// and signal counts. Keys and wheel turns go to the spin box itself, while caret moves, clearing
// and pasting act on the line edit inside it. Each test builds its own widget, so no state passes
// from one to the next and the slots can run in any order. The slots ending in _data supply rows
// to the slot of the same name, which runs once per row. The range is set before the position
// wherever a test needs limits of its own.
constexpr int kIntMax = std::numeric_limits<int>::max();

// Finds the line edit that the spin box owns as a child object. Tests use it where the caret or
// the raw text matters, because changes made here do not pass through the spin box's key handling.
QLineEdit& Field(StdSpinEdit& edit) {
    return *edit.findChild<QLineEdit*>();
}

// Selecting everything first makes the first key replace the old value instead of extending it.
// The keys go to the spin box, not to the line edit, so its own key filter sees them.
void TypeOver(StdSpinEdit& edit, const QString& text) {
    Field(edit).selectAll();
    QTest::keyClicks(&edit, text);
}

// Delta is the vertical angle, where 120 is one notch of a usual wheel; the pixel delta stays
// empty. sendEvent delivers the event before it returns, so the position can be checked on the
// next line.
void Wheel(StdSpinEdit& edit, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&edit, &wheel);
}

}  // namespace

class StdSpinEditTest : public QObject {
    Q_OBJECT

  private slots:
    // The step is 1, with Ctrl 10, with Shift 100 and with both 1000. The limits cut a step short
    // instead of refusing it: 500 - 1000 would be -500 and gives 1, and 99950 + 100 would be
    // 100050 and gives 99999.
    void keyStepsFollowTheModifiers_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");
        // A data row checks each value's type against its column, so a single modifier has to be
        // wrapped in Qt::KeyboardModifiers; combining two with | already gives that type. The keys
        // are cast to int for the same reason.
        const auto none = Qt::KeyboardModifiers();
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
        const auto both = Qt::ShiftModifier | Qt::ControlModifier;
        QTest::newRow("up") << int(Qt::Key_Up) << none << 1025 << 1026;
        QTest::newRow("ctrl up") << int(Qt::Key_Up) << ctrl << 1025 << 1035;
        QTest::newRow("shift up") << int(Qt::Key_Up) << shift << 1025 << 1125;
        QTest::newRow("shift ctrl up") << int(Qt::Key_Up) << both << 1025 << 2025;
        QTest::newRow("alt counts as nothing")
            << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::AltModifier) << 1025 << 1026;
        QTest::newRow("ctrl down") << int(Qt::Key_Down) << ctrl << 1025 << 1015;
        QTest::newRow("down stops at the minimum") << int(Qt::Key_Down) << both << 500 << 1;
        QTest::newRow("up stops at the maximum") << int(Qt::Key_Up) << shift << 99950 << 99999;
    }
    void keyStepsFollowTheModifiers() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, start);
        QFETCH(int, expected);
        StdSpinEdit edit;
        edit.SetMin(1);
        edit.SetMax(99999);
        edit.SetPosition(start);
        QTest::keyClick(&edit, Qt::Key(key), modifiers);
        // The number and the shown text are checked separately, since a step has to update both.
        QCOMPARE(edit.Position(), expected);
        QCOMPARE(edit.text(), QString::number(expected));
    }

    // One notch equals one key press with the same modifiers. Half a notch, 60, does not step yet,
    // and 240 in a single event counts as two steps: 1025 + 2 = 1027.
    void wheelStepsFollowTheModifiers_data() {
        QTest::addColumn<int>("delta");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("expected");
        QTest::newRow("up") << 120 << Qt::KeyboardModifiers() << 1026;
        QTest::newRow("ctrl down") << -120 << Qt::KeyboardModifiers(Qt::ControlModifier) << 1015;
        QTest::newRow("shift up") << 120 << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1125;
        QTest::newRow("part of a notch") << 60 << Qt::KeyboardModifiers() << 1025;
        QTest::newRow("two notches at once") << 240 << Qt::KeyboardModifiers() << 1027;
    }
    void wheelStepsFollowTheModifiers() {
        QFETCH(int, delta);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, expected);
        StdSpinEdit edit;
        edit.SetPosition(1025);
        Wheel(edit, delta, modifiers);
        QCOMPARE(edit.Position(), expected);
    }

    // Four events of -30 make -120, one whole notch down, so 1025 becomes 1024. Dropping the
    // remainder after each event would leave 1025, and stepping on each event would give 1021.
    void partsOfANotchAddUp() {
        StdSpinEdit edit;
        edit.SetPosition(1025);
        for (int part = 0; part < 4; ++part) Wheel(edit, -30);
        QCOMPARE(edit.Position(), 1024);
    }

    // The arrows take the same steps as the keys. The sub-control travels as an int and is turned
    // back into QStyle::SubControl in the test.
    void arrowClicksStepWithTheHeldModifiers_data() {
        QTest::addColumn<int>("arrow");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("expected");
        QTest::newRow("up") << int(QStyle::SC_SpinBoxUp) << Qt::KeyboardModifiers() << 1026;
        QTest::newRow("shift up") << int(QStyle::SC_SpinBoxUp)
                                  << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1125;
        QTest::newRow("ctrl down")
            << int(QStyle::SC_SpinBoxDown) << Qt::KeyboardModifiers(Qt::ControlModifier) << 1015;
    }
    void arrowClicksStepWithTheHeldModifiers() {
        QFETCH(int, arrow);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        StdSpinEdit edit;
        edit.SetPosition(1025);
        edit.resize(edit.sizeHint());
        edit.show();
        // The click needs a widget that is on screen with its final size, so the test waits here
        // before it works out where the arrow lies.
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QStyleOptionSpinBox option;
        option.initFrom(&edit);
        const auto control = QStyle::SubControl(arrow);
        // The place of the arrows depends on the style, so the style is asked for the rectangle
        // and the click goes to its centre rather than to fixed coordinates.
        const QRect rect =
            edit.style()->subControlRect(QStyle::CC_SpinBox, &option, control, &edit);
        QTest::mouseClick(&edit, Qt::LeftButton, modifiers, rect.center());
        QTEST(edit.Position(), "expected");
    }

    // The page keys go straight to the limits, whatever the distance: from 10 to 9999999, then to
    // 1.
    void pageKeysJumpToTheEnds() {
        StdSpinEdit edit;  // the backup count's range
        edit.SetMin(1);
        edit.SetMax(9999999);
        edit.SetPosition(10);
        QTest::keyClick(&edit, Qt::Key_PageUp);
        QCOMPARE(edit.Position(), 9999999);
        QTest::keyClick(&edit, Qt::Key_PageDown);
        QCOMPARE(edit.Position(), 1);
    }

    // The step of 1000 from kIntMax - 5 does not fit into an int, so the sum must be limited
    // without wrapping to a negative number. No maximum is set here, so the test also relies on
    // the default one reaching kIntMax.
    void aStepBeyondTheIntegerRangeStopsAtTheMaximum() {
        StdSpinEdit edit;
        edit.SetPosition(kIntMax - 5);
        QTest::keyClick(&edit, Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(edit.Position(), kIntMax);
    }

    // A number outside 1..99999 moves to the nearer limit. A lone minus cannot be read as a number
    // and gives the default 1025, not the earlier position 500.
    void leavingPullsTheValueIntoTheRange_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("below the minimum") << "0"
                                           << "1";
        QTest::newRow("above the maximum") << "123456"
                                           << "99999";
        QTest::newRow("negative") << "-7"
                                  << "1";
        QTest::newRow("a lone minus is no number") << "-"
                                                   << "1025";
        QTest::newRow("inside the range") << "8080"
                                          << "8080";
    }
    void leavingPullsTheValueIntoTheRange() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        StdSpinEdit edit;
        edit.SetMin(1);
        edit.SetMax(99999);
        edit.SetDefaultValue(1025);
        edit.SetPosition(500);
        QSignalSpy left(&edit, &StdSpinEdit::left);
        TypeOver(edit, typed);
        // Typing alone must not correct anything: "123456" stays visible until the focus leaves.
        // Otherwise a value that is out of range only halfway through typing could not be entered.
        QCOMPARE(edit.text(), typed);
        Leave(edit);
        QCOMPARE(edit.text(), shown);
        // One leave gives one signal, also in the row where the value was already in range and
        // nothing was corrected.
        QCOMPARE(left.count(), 1);
    }

    // Switching to another window is not leaving the field: the out-of-range "0" stays, and left
    // is not emitted. Only the focus reason differs from what Leave sends.
    void focusGoingToAnotherWindowLeavesTheTextAsTyped() {
        StdSpinEdit edit;
        edit.SetMin(1);
        edit.SetMax(99999);
        TypeOver(edit, "0");
        QSignalSpy left(&edit, &StdSpinEdit::left);
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(&edit, &out);
        QCOMPARE(edit.text(), QString("0"));
        QCOMPARE(left.count(), 0);
    }

    // Unlike the clamping, the default does not wait for the focus to leave. Going from 4711
    // through the empty text to 1025 must count as one change, not two.
    void anEmptiedFieldShowsTheDefaultAtOnce() {
        StdSpinEdit edit;
        edit.SetMin(1);
        edit.SetMax(99999);
        edit.SetDefaultValue(1025);
        edit.SetPosition(4711);
        QSignalSpy changed(&edit, &StdSpinEdit::changed);
        Field(edit).clear();
        QCOMPARE(edit.text(), QString("1025"));
        QCOMPARE(changed.count(), 1);
    }

    // A minus is accepted only at caret 0, and only if the text has none yet. Digits go in at the
    // caret: "34" typed at 1 in "12" gives "1342".
    void typingKeepsDigitsAndALeadingMinus_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("minus at the start") << "12" << 0 << "-"
                                            << "-12";
        QTest::newRow("minus in the middle") << "12" << 1 << "-"
                                             << "12";
        QTest::newRow("minus at the end") << "12" << 2 << "-"
                                          << "12";
        QTest::newRow("second minus at the start") << "-12" << 0 << "-"
                                                   << "-12";
        QTest::newRow("letters and space") << "12" << 2 << "a b"
                                           << "12";
        QTest::newRow("digits") << "12" << 1 << "34"
                                << "1342";
    }
    void typingKeepsDigitsAndALeadingMinus() {
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        StdSpinEdit edit;
        // The low minimum keeps -12 inside the range, so only the key filter decides the outcome.
        edit.SetMin(-100000);
        Field(edit).setText(before);
        // setText moves the caret to the end, so the caret has to be placed after it.
        Field(edit).setCursorPosition(caret);
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.text(), after);
    }

    // Inserting into the line edit bypasses the key events, as pasting does, so the text needs
    // filtering of its own. The minus in "1 0-2x5" is not in front and is dropped with the space
    // and the letter; the caret ends behind the last kept digit, at 4.
    void pastedTextKeepsItsDigitsOnly() {
        StdSpinEdit edit;
        Field(edit).selectAll();
        Field(edit).insert("1 0-2x5");
        QCOMPARE(edit.text(), QString("1025"));
        QCOMPARE(Field(edit).cursorPosition(), 4);
    }

    // The text goes from 5 to 53 by typing and to 54 by the key, which makes two changes.
    void changedFollowsEveryEdit() {
        StdSpinEdit edit;
        edit.SetPosition(5);
        QSignalSpy changed(&edit, &StdSpinEdit::changed);
        QTest::keyClicks(&edit, "3");
        QTest::keyClick(&edit, Qt::Key_Up);
        edit.SetPosition(54);  // the text already reads 54: no change
        QCOMPARE(changed.count(), 2);
        QCOMPARE(edit.Position(), 54);
    }

    // A new limit that fits pulls the position and the default along if they now lie outside; a
    // limit beyond the opposite one changes nothing. With the maximum 300 only the position 500
    // moves, with 50 the default 100 moves too. A default outside the range is ignored, and an
    // accepted one leaves the position alone.
    void rangeSettersFollowTheirRules_data() {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("defaultValue");
        QTest::addColumn<int>("position");
        // The start: range 10..1000, default 100, position 500.
        QTest::newRow("max below the position lowers it")
            << "max" << 300 << 10 << 300 << 100 << 300;
        QTest::newRow("max below the default lowers it") << "max" << 50 << 10 << 50 << 50 << 50;
        QTest::newRow("max below the minimum is ignored") << "max" << 5 << 10 << 1000 << 100 << 500;
        QTest::newRow("min above the position raises it")
            << "min" << 600 << 600 << 1000 << 600 << 600;
        QTest::newRow("min below keeps the default") << "min" << 1 << 1 << 1000 << 100 << 500;
        QTest::newRow("min above the maximum is ignored")
            << "min" << 2000 << 10 << 1000 << 100 << 500;
        QTest::newRow("default inside") << "default" << 999 << 10 << 1000 << 999 << 500;
        QTest::newRow("default above is ignored") << "default" << 1001 << 10 << 1000 << 100 << 500;
        QTest::newRow("default below is ignored") << "default" << 9 << 10 << 1000 << 100 << 500;
    }
    void rangeSettersFollowTheirRules() {
        QFETCH(QString, setter);
        QFETCH(int, value);
        StdSpinEdit edit;
        edit.SetMin(10);
        edit.SetMax(1000);
        edit.SetDefaultValue(100);
        edit.SetPosition(500);
        // Each row names one setter, so one of these three calls runs and all four values are then
        // compared, including those that must stay.
        if (setter == "min") edit.SetMin(value);
        if (setter == "max") edit.SetMax(value);
        if (setter == "default") edit.SetDefaultValue(value);
        QTEST(edit.Min(), "min");
        QTEST(edit.Max(), "max");
        QTEST(edit.DefaultValue(), "defaultValue");
        QTEST(edit.Position(), "position");
    }

    // The line edit is a separate widget, so its state is checked directly in both directions.
    void disablingDisablesTheTextField() {
        StdSpinEdit edit;
        edit.setEnabled(false);
        QVERIFY(!Field(edit).isEnabled());
        edit.setEnabled(true);
        QVERIFY(Field(edit).isEnabled());
    }
};

// Supplies main() with the application object that must exist before any widget is built.
QTEST_MAIN(StdSpinEditTest)
#include "StdSpinEditTest.moc"
