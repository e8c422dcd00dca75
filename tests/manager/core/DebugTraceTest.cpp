// SPDX-License-Identifier: GPL-3.0-or-later
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "manager/core/DebugTrace.h"

namespace {

QString ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

class DebugTraceTest : public QObject {
    Q_OBJECT

  private slots:
    void fileHoldsTheWholeTraceOnlyWithDebug_data() {
        QTest::addColumn<bool>("debug");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("without -debug") << false << QStringList{"Connect", "Connected"};
        QTest::newRow("title only") << true << QStringList{};
        QTest::newRow("title and lines")
            << true << QStringList{"Connect", "Connected", "DisConnect"};
    }
    void fileHoldsTheWholeTraceOnlyWithDebug() {
        QFETCH(bool, debug);
        QFETCH(QStringList, lines);
        QTemporaryDir desktop;
        DebugTrace trace(desktop.path());
        // The spy counts only signals sent after it is made, so it must exist before the first
        // line is logged.
        QSignalSpy added(&trace, &DebugTrace::lineAdded);
        trace.SetEnabled(debug);
        trace.LogTitle("8.1.0");
        for (const QString& line : lines) trace.DoLog(line);

        const QString file = desktop.filePath("cmlog.txt");
        QCOMPARE(QFileInfo::exists(file), debug);
        if (!debug) {
            QVERIFY(trace.Lines().isEmpty());
            QCOMPARE(added.count(), 0);
            return;
        }
        // The title gives two lines, the heading and 72 dashes. Three logged lines therefore make
        // five entries, five signals and five lines in the file, the last also ended by a line
        // break.
        const QStringList expected =
            QStringList{"Vantor Client Manager 8.1.0 debug file", QString(72, '-')} + lines;
        QCOMPARE(trace.Lines(), expected);
        QCOMPARE(added.count(), expected.size());
        QCOMPARE(ReadFile(file), expected.join('\n') + '\n');
    }

    void newRunStartsTheFileAfresh() {
        QTemporaryDir desktop;
        {
            // The inner block ends the first run before the second starts, as with two starts of
            // the program.
            DebugTrace first(desktop.path());
            first.SetEnabled(true);
            first.DoLog("old run");
        }
        DebugTrace second(desktop.path());
        second.SetEnabled(true);
        second.DoLog("new run");
        QCOMPARE(ReadFile(desktop.filePath("cmlog.txt")), QString("new run\n"));
    }

    // A line that could not be written stays in memory, so the next successful write brings the
    // file up to date: "one" fails, then "two" writes both.
    void failedWriteIsReportedAndTheNextLineWritesEverything() {
        QTemporaryDir desktop;
        DebugTrace trace(desktop.path());
        QSignalSpy failed(&trace, &DebugTrace::writeFailed);
        trace.SetEnabled(true);
        // A folder in the file's place makes writing fail.
        QVERIFY(QDir(desktop.path()).mkdir("cmlog.txt"));
        trace.DoLog("one");
        QCOMPARE(failed.count(), 1);
        QVERIFY(QDir(desktop.filePath("cmlog.txt")).removeRecursively());
        trace.DoLog("two");
        // Still one failure, so the second write raised no report.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(trace.Lines(), (QStringList{"one", "two"}));
        QCOMPARE(ReadFile(desktop.filePath("cmlog.txt")), QString("one\ntwo\n"));
    }

    void missingDesktopFolderIsNotCreated() {
        QTemporaryDir root;
        // Only the path is formed here; the folder itself does not exist.
        const QString desktop = root.filePath("Desktop");
        DebugTrace trace(desktop);
        trace.SetEnabled(true);
        trace.DoLog("line");
        QVERIFY(!QFileInfo::exists(desktop));
        // Without a place for the file, the line is still kept in memory.
        QCOMPARE(trace.Lines(), QStringList{"line"});
    }
};

QTEST_GUILESS_MAIN(DebugTraceTest)
#include "DebugTraceTest.moc"
