// SPDX-License-Identifier: GPL-3.0-or-later
// The order of texts in the client list: numbers by value, letters without case.
#include <QtTest>

#include "manager/core/NaturalOrder.h"

// Feeds pairs of texts to NaturalCompare and checks the sign of the result, once in the given
// order and once swapped. The rows cover digit runs compared by value, letters compared without
// case, and a prefix sorting before the longer text.
class NaturalOrderTest : public QObject {
    Q_OBJECT

  private slots:
    void compare_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("order");
        QTest::newRow("addresses") << "10.0.0.9"
                                   << "10.0.0.10" << -1;
        QTest::newRow("addresses reversed") << "10.0.0.10"
                                            << "10.0.0.9" << 1;
        // By value 118 is greater than 99, although as text "1" comes before "9".
        QTest::newRow("versions") << "8.0.118"
                                  << "8.0.99" << 1;
        // Equal by value means equal in order: the zeros do not serve as a tie-break.
        QTest::newRow("leading zeros") << "pc007"
                                       << "pc7" << 0;
        QTest::newRow("zeros against larger") << "pc007"
                                              << "pc10" << -1;
        QTest::newRow("case ignored") << "WG\\Anna"
                                      << "wg\\anna" << 0;
        QTest::newRow("letters") << "ws-b"
                                 << "ws-a" << 1;
        QTest::newRow("prefix first") << "ws"
                                      << "ws1" << -1;
        QTest::newRow("longer after") << "ws12a"
                                      << "ws12" << 1;
        QTest::newRow("digit before letter") << "1"
                                             << "a" << -1;
        QTest::newRow("empty") << ""
                               << "" << 0;
        // Both numbers exceed 64 bits, so converting the digits to an integer would overflow.
        QTest::newRow("huge numbers") << "99999999999999999999999"
                                      << "100000000000000000000000" << -1;
    }
    void compare() {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, order);
        const int result = NaturalCompare(left, right);
        // Only the sign counts: 7 becomes 1, -3 becomes -1 and 0 stays 0.
        QCOMPARE((result > 0) - (result < 0), order);
        const int reversed = NaturalCompare(right, left);
        QCOMPARE((reversed > 0) - (reversed < 0), -order);
    }
};

QTEST_MAIN(NaturalOrderTest)
#include "NaturalOrderTest.moc"
