// SPDX-License-Identifier: GPL-3.0-or-later
// The saved server log: its proposed file name, the save dialog's filter and the file written.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "manager/core/ServerLogFile.h"

using namespace vnt::manager;

namespace {

// Reads the raw bytes without text mode, so line ends are compared exactly as they were written.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Three functions are tested on their own: ProposedServerLogName turns a time into a file name,
// DialogFilter turns description and pattern pairs into Qt's filter syntax, and WriteLogLines
// writes the lines and returns an empty string on success or the reason on failure.
class ServerLogFileTest : public QObject {
    Q_OBJECT

  private slots:
    // Day, month and year come as two digits each, in that order, so the year 2000 appears as
    // "00". The time is passed in, which keeps the result independent of the clock.
    void theProposedNameCarriesDateAndTime_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("name");
        QTest::newRow("14 December 2026, 09:05:07")
            << QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7))
            << "VantorServerLog_14-12-26_09-05-07.txt";
        QTest::newRow("afternoon: 24-hour clock") << QDateTime(QDate(2027, 1, 2), QTime(23, 59, 58))
                                                  << "VantorServerLog_02-01-27_23-59-58.txt";
        QTest::newRow("midnight in 2000") << QDateTime(QDate(2000, 3, 31), QTime(0, 0, 0))
                                          << "VantorServerLog_31-03-00_00-00-00.txt";
    }
    void theProposedNameCarriesDateAndTime() {
        QFETCH(QDateTime, now);
        QFETCH(QString, name);
        QCOMPARE(ProposedServerLogName(now), name);
    }

    // The input alternates descriptions and patterns, separated by "|". A pattern is added in
    // parentheses only if the description does not show it already. Several patterns change their
    // separator from ";" to a blank, as Qt expects: "Logs|*.txt;*.log" becomes "Logs (*.txt
    // *.log)".
    void theFilterPairsBecomeTheDialogsFilter_data() {
        QTest::addColumn<QString>("pairs");
        QTest::addColumn<QString>("filter");
        QTest::newRow("descriptions that show their patterns")
            << "Text Files (*.txt)|*.txt|All Files (*.*)|*.*"
            << "Text Files (*.txt);;All Files (*.*)";
        QTest::newRow("bare descriptions") << "Text files|*.txt|Everything|*"
                                           << "Text files (*.txt);;Everything (*)";
        QTest::newRow("several patterns") << "Logs|*.txt;*.log"
                                          << "Logs (*.txt *.log)";
        QTest::newRow("a description without a pattern is dropped") << "Text files|*.txt|Orphan"
                                                                    << "Text files (*.txt)";
        QTest::newRow("no text: no filter") << ""
                                            << "";
    }
    void theFilterPairsBecomeTheDialogsFilter() {
        QFETCH(QString, pairs);
        QFETCH(QString, filter);
        QCOMPARE(DialogFilter(pairs), filter);
    }

    void theLinesAreWrittenOnePerLine_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("two lines") << QStringList{"15.12.2026 09:00:00: Server started", "x"}
                                   << QByteArray("15.12.2026 09:00:00: Server started\nx\n");
        QTest::newRow("an empty line in between")
            << QStringList{"a", "", "b"} << QByteArray("a\n\nb\n");
        // The expected literal is split before the "e" because a hex escape takes in every hex
        // digit that follows, so "\x9fe" would be read as one escape.
        QTest::newRow("UTF-8") << QStringList{"Gr\u00fc\u00dfe"}
                               << QByteArray(
                                      "Gr\xc3\xbc\xc3\x9f"
                                      "e\n");
        QTest::newRow("no lines: an empty file") << QStringList{} << QByteArray();
    }
    void theLinesAreWrittenOnePerLine() {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        const QString path = folder.filePath("log.txt");
        QFile old(path);
        // An older file is already there, so bytes left over from it would show up in the shorter
        // rows, above all in the one without lines.
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("an older, longer file\n") > 0);
        // Closing flushes the old text to disk before WriteLogLines opens the same path.
        old.close();
        QCOMPARE(WriteLogLines(path, lines), QString());
        QCOMPARE(ReadFile(path), content);
    }

    // The parent folder does not exist, and it is not created on the way. The reason has to name
    // the path, so the user can see which place failed.
    void aFileThatCannotBeWrittenGivesTheReason() {
        QTemporaryDir folder;
        const QString path = folder.filePath("missing folder/log.txt");
        const QString reason = WriteLogLines(path, {"line"});
        QVERIFY2(reason.contains("missing folder"), qPrintable(reason));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(ServerLogFileTest)
#include "ServerLogFileTest.moc"
