// SPDX-License-Identifier: GPL-3.0-or-later
// The numeric field's arithmetic: reading its text, the step the modifiers choose for other
// increments than the usual ones.
#include <QtTest>
#include <limits>

#include "manager/core/SpinValue.h"

using namespace vnt::manager;

// Runs the free functions that read a number from field text, pick a step for the held modifier
// keys and move a value by that step. Slots ending in _data fill a table, and Qt Test calls the
// slot of the same name once for each row, comparing with the "expected" column. The functions
// take plain values and ranges, so no widget is created.
class SpinValueTest : public QObject {
    Q_OBJECT

  private slots:
    void readsTheTextInsideTheRange_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        // Range 1..99999, default 1025.
        QTest::newRow("number") << "8080" << 8080;
        // A number outside the range goes to the nearer end, so 0 becomes 1, while text that is no
        // number gives the default 1025.
        QTest::newRow("below") << "0" << 1;
        QTest::newRow("above") << "123456" << 99999;
        // This value does not fit a 32-bit int, yet it must end at 99999 and not be taken for
        // unreadable text, which would give 1025.
        QTest::newRow("far above int") << "99999999999" << 99999;
        QTest::newRow("empty") << "" << 1025;
        QTest::newRow("lone minus") << "-" << 1025;
        QTest::newRow("no number") << "12a" << 1025;
    }
    void readsTheTextInsideTheRange() {
        QFETCH(QString, text);
        QTEST(ReadPosition(text, SpinRange{1, 99999, 1025}), "expected");
    }

    void stepSizeMovesByTheChosenIncrement_data() {
        QTest::addColumn<int>("normal");
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::addColumn<int>("expected");
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("normal 5, none") << 5 << Qt::KeyboardModifiers() << 5;
        QTest::newRow("normal 5, ctrl") << 5 << ctrl << 10;
        QTest::newRow("normal 5, shift ctrl") << 5 << (shift | ctrl) << 1000;
        // A normal step larger than the speed step: the distance is added, not subtracted.
        QTest::newRow("normal 20, ctrl") << 20 << ctrl << 30;
    }
    void stepSizeMovesByTheChosenIncrement() {
        QFETCH(int, normal);
        QFETCH(Qt::KeyboardModifiers, held);
        SpinIncrements increments;
        // The other increments keep their built-in values, on which the expected results rest:
        // with a speed step of 10, normal 5 gives 5 + 5 = 10 and normal 20 gives 20 + 10 = 30.
        increments.normal = normal;
        QTEST(StepSize(increments, held), "expected");
    }

    void steppingStopsAtTheEndsOfInt() {
        const SpinRange full{std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0};
        // 2147483000 + 1000 lies 353 above the largest int, so plain int addition would overflow;
        // the result has to stop at the end instead.
        QCOMPARE(SteppedPosition("2147483000", full, 1000, 1), std::numeric_limits<int>::max());
        QCOMPARE(SteppedPosition("-2147483000", full, 1000, -1), std::numeric_limits<int>::min());
    }
};

QTEST_MAIN(SpinValueTest)
#include "SpinValueTest.moc"
