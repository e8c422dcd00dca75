// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the client list's columns: moving, resizing, showing and hiding, sorting, and
// orders read from a damaged settings file.
#include <QtTest>

#include "manager/core/ColumnLayout.h"

using namespace ClientColumns;
using Order = std::array<int, Count>;
// The alias is needed as well: the comma in std::array<int, Count> would split the macro's
// argument in two.
Q_DECLARE_METATYPE(Order)

class ColumnLayoutTest : public QObject {
    Q_OBJECT

  private slots:
    // The index is the position on screen and the value is the column type. Moving takes one type
    // out and closes the gap: from 2 to 4, type 8 leaves 0, 1, 8, 2, 3 and the result starts 0, 1,
    // 2, 3, 8. Positions outside the ten columns, at either end of the move, change nothing.
    void moveShiftsTheColumnsBetween_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<Order>("expected");
        QTest::newRow("first to last") << 0 << 9 << Order{1, 8, 2, 3, 5, 6, 7, 4, 9, 0};
        QTest::newRow("last to first") << 9 << 0 << Order{9, 0, 1, 8, 2, 3, 5, 6, 7, 4};
        QTest::newRow("right by two") << 2 << 4 << Order{0, 1, 2, 3, 8, 5, 6, 7, 4, 9};
        QTest::newRow("left by two") << 4 << 2 << Order{0, 1, 3, 8, 2, 5, 6, 7, 4, 9};
        QTest::newRow("neighbours") << 5 << 6 << Order{0, 1, 8, 2, 3, 6, 5, 7, 4, 9};
        QTest::newRow("same place") << 3 << 3 << DefaultOrder;
        QTest::newRow("outside") << 10 << 0 << DefaultOrder;
        QTest::newRow("to outside") << 0 << -1 << DefaultOrder;
    }
    void moveShiftsTheColumnsBetween() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(Order, expected);
        Layout layout;
        layout.width[Version] = 90;
        MoveColumn(layout, from, to);
        QCOMPARE(layout.typeAt, expected);
        // Whatever the move, each type must still occur exactly once.
        QVERIFY(IsValidOrder(layout));
        QCOMPARE(layout.width[Version], 90);  // widths belong to the type, not the position
    }

    // Ordinary columns go no narrower than 70, so 69 becomes 70. Write and Config have a fixed
    // width of 65 and ignore the request in both directions.
    void resizeKeepsTheRules_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("applied");
        QTest::addColumn<int>("stored");
        QTest::newRow("version too narrow") << Version << 20 << 70 << 70;
        QTest::newRow("version at the minimum") << Version << 70 << 70 << 70;
        QTest::newRow("ip wider") << Ip << 150 << 150 << 150;
        QTest::newRow("status one short") << Status << 69 << 70 << 70;
        QTest::newRow("write snaps back") << Write << 200 << 65 << 65;
        QTest::newRow("config snaps back") << Config << 10 << 65 << 65;
    }
    void resizeKeepsTheRules() {
        QFETCH(int, type);
        QFETCH(int, requested);
        QFETCH(int, applied);
        QFETCH(int, stored);
        Layout layout;
        QCOMPARE(ResizeColumn(layout, type, requested), applied);
        QCOMPARE(layout.width[type], stored);
        // The returned, stored and shown widths must agree, or a column would jump when the list
        // is next laid out.
        QCOMPARE(ShownWidth(layout, type), applied);
    }

    // A shown width of 0 means hidden. Widths from a file are corrected when read here, not
    // trusted: 55 and -5 both show as 70, while 400 stays because nothing limits it at that size.
    // Write shows at 65 even with its flag off, and Unused stays hidden even with its flag on.
    void shownColumnsAndTheirWidths_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("storedWidth");
        QTest::addColumn<int>("shownWidth");
        QTest::newRow("unused even when flagged") << Unused << true << 100 << 0;
        QTest::newRow("write never hidden") << Write << false << 0 << 65;
        QTest::newRow("config ignores its width") << Config << true << 300 << 65;
        QTest::newRow("version default") << Version << true << 55 << 70;
        QTest::newRow("hidden money") << MoneySaved << false << 100 << 0;
        QTest::newRow("negative from a file") << Ip << true << -5 << 70;
        QTest::newRow("wide computer name") << ComputerName << true << 400 << 400;
    }
    void shownColumnsAndTheirWidths() {
        QFETCH(int, type);
        QFETCH(bool, visible);
        QFETCH(int, storedWidth);
        QFETCH(int, shownWidth);
        Layout layout;
        layout.visible[type] = visible;
        layout.width[type] = storedWidth;
        QCOMPARE(ShownWidth(layout, type), shownWidth);
        QCOMPARE(IsShown(layout, type), shownWidth > 0);
    }

    // Showing a column resets its width to the default, so the 300 stored before is lost. Hiding
    // it changes only the flag and leaves the 250 in place.
    void toggleShowsAtTheDefaultWidth() {
        Layout layout;
        layout.width[MoneySaved] = 300;
        ToggleColumn(layout, MoneySaved);
        QVERIFY(layout.visible[MoneySaved]);
        QCOMPARE(layout.width[MoneySaved], DefaultWidth[MoneySaved]);
        layout.width[MoneySaved] = 250;
        ToggleColumn(layout, MoneySaved);
        QVERIFY(!layout.visible[MoneySaved]);
        QCOMPARE(layout.width[MoneySaved], 250);
    }

    void statisticsShownWhileEitherColumnIs_data() {
        QTest::addColumn<bool>("time");
        QTest::addColumn<bool>("money");
        QTest::newRow("none") << false << false;
        QTest::newRow("time") << true << false;
        QTest::newRow("money") << false << true;
        QTest::newRow("both") << true << true;
    }
    // Hiding switches both statistics columns off whichever of them was on, does no harm when
    // neither was, and leaves other columns such as Ip visible.
    void statisticsShownWhileEitherColumnIs() {
        QFETCH(bool, time);
        QFETCH(bool, money);
        Layout layout;
        layout.visible[TimeSaved] = time;
        layout.visible[MoneySaved] = money;
        QCOMPARE(StatisticsShown(layout), time || money);
        HideStatistics(layout);
        QVERIFY(!StatisticsShown(layout));
        QVERIFY(layout.visible[Ip]);
    }

    void switchableAndSortableTypes() {
        QList<int> switchable, sortable;
        // Runs from -1 to Count, one step past each end, so that invalid types are shown to be
        // neither switchable nor sortable.
        for (int type = -1; type <= Count; ++type) {
            if (IsSwitchable(type)) switchable << type;
            if (IsSortable(type)) sortable << type;
        }
        QCOMPARE(switchable, (QList<int>{Ip, Version, TimeSaved, MoneySaved, File}));
        // The two lists differ: Status and ComputerName can be sorted but not switched off, and
        // Unused counts as sortable although it is never shown. Write and Config are in neither
        // list.
        QCOMPARE(sortable, (QList<int>{Ip, ComputerName, Unused, Version, TimeSaved, MoneySaved,
                                       Status, File}));
    }

    // An order is valid only if every type occurs once. In the first row 3 is there twice and 1 is
    // missing; in the third 4 is there twice and 9 is missing. Such an order is replaced as a
    // whole, not patched, while an unusual but complete one is kept.
    void damagedOrderIsReplaced_data() {
        QTest::addColumn<Order>("order");
        QTest::addColumn<Order>("expected");
        QTest::newRow("a type twice") << Order{3, 3, 8, 2, 0, 5, 6, 7, 4, 9} << DefaultOrder;
        QTest::newRow("all the same") << Order{0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << DefaultOrder;
        QTest::newRow("a type missing") << Order{0, 1, 8, 2, 3, 5, 6, 7, 4, 4} << DefaultOrder;
        const Order moved{8, 0, 1, 2, 9, 3, 5, 6, 7, 4};
        QTest::newRow("moved but whole") << moved << moved;
    }
    void damagedOrderIsReplaced() {
        QFETCH(Order, order);
        QFETCH(Order, expected);
        Layout layout;
        layout.typeAt = order;
        layout.width[Ip] = 123;
        const Layout repaired = Repaired(layout);
        QCOMPARE(repaired.typeAt, expected);
        // Only the order is replaced; widths are stored by type and survive the repair.
        QCOMPARE(repaired.width[Ip], 123);
        QCOMPARE(PositionOf(repaired, Status),
                 int(std::find(expected.begin(), expected.end(), Status) - expected.begin()));
    }

    // With every position set to type 0, Status is nowhere and gives -1, which callers must check
    // before using it as an index. Write is type 0, and the first match counts, so its position is
    // 0.
    void positionOfAMissingType() {
        Layout layout;
        layout.typeAt.fill(0);
        QCOMPARE(PositionOf(layout, Status), -1);
        QCOMPARE(PositionOf(layout, Write), 0);
    }
};

// Creates the application object that suits the Qt modules linked in, then runs the slots. The moc
// file is included for the Q_OBJECT class defined in this source file.
QTEST_MAIN(ColumnLayoutTest)
#include "ColumnLayoutTest.moc"
