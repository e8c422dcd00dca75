// SPDX-License-Identifier: GPL-3.0-or-later
// The manager's command line: switches in any letter case, connection options, --help and
// unknown options.
#include <QtTest>

#include "common/PipeKey.h"
#include "manager/core/CommandLineSwitches.h"

using namespace vnt::manager;

// Feeds argument lists without a program name to ParseCommandLine and checks the fields of the
// CommandLineSwitches it returns, plus the text from UsageText. Slots ending in _data fill a
// table, and the slot of the same name runs once for each row. Two pieces of process-wide state
// are involved: the VANTOR_PIPE variable, which cleanup() removes, and the pipe key, which stays
// set once a test has applied it.
class CommandLineSwitchesTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this after every test and every data row, even a failed one, so a path set by
    // one test cannot reach the next through the environment.
    void cleanup() { qunsetenv("VANTOR_PIPE"); }

    void switches_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<bool>("block");
        QTest::addColumn<bool>("local");
        QTest::newRow("none") << QStringList{} << false << false << false;
        QTest::newRow("lower case")
            << QStringList{"-debug", "-block", "-local"} << true << true << true;
        QTest::newRow("capitals and mixed case")
            << QStringList{"-DEBUG", "-Block"} << true << true << false;
        QTest::newRow("local alone, mixed") << QStringList{"-LoCaL"} << false << false << true;
        // Words without the dash and shortened switches are passed over without an error, unlike
        // the unknown "--" options in unusableLines.
        QTest::newRow("other words ignored")
            << QStringList{"debug", "-deb", "x"} << false << false << false;
        // The path is taken as the value of --pipe, and parsing goes on to the switch behind it.
        QTest::newRow("beside the pipe option")
            << QStringList{"--pipe", "/tmp/x.sock", "-Debug"} << true << false << false;
    }
    void switches() {
        QFETCH(QStringList, arguments);
        const CommandLineSwitches switches = ParseCommandLine(arguments);
        QVERIFY2(switches.error.isEmpty(), qPrintable(switches.error));
        QVERIFY(!switches.help);
        QFETCH(bool, debug);
        QCOMPARE(switches.debug, debug);
        QFETCH(bool, block);
        QCOMPARE(switches.block, block);
        QFETCH(bool, local);
        QCOMPARE(switches.local, local);
    }

    void pipePathFromTheOptionOrTheEnvironment() {
        qputenv("VANTOR_PIPE", "/tmp/from-environment.sock");
        QCOMPARE(ParseCommandLine({}).pipePath.string(), std::string("/tmp/from-environment.sock"));
        // The variable is still set here, so this shows that the option wins over the environment.
        QCOMPARE(ParseCommandLine({"--pipe", "/tmp/given.sock"}).pipePath.string(),
                 std::string("/tmp/given.sock"));
    }

    // The key is not checked in the returned struct: parsing stores it for the whole process,
    // where vnt::PipeKey() reads it.
    void pipeKeyBecomesTheProcesssKey() {
        const std::string key = "ABCDEFGHIJKLMNOPQR";
        QVERIFY(ParseCommandLine({"--pipe-key", QString::fromStdString(key)}).error.isEmpty());
        QCOMPARE(vnt::PipeKey(), key);
    }

    void unusableLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "--frobnicate";
        QTest::newRow("unknown option beside a good one")
            << QStringList{"-debug", "--colour", "red"} << "--colour";
        QTest::newRow("pipe without its path") << QStringList{"--pipe"} << "--pipe";
        // Five characters are refused, while the 18 in pipeKeyBecomesTheProcesssKey are accepted.
        QTest::newRow("key too short") << QStringList{"--pipe-key", "short"} << "";
    }
    void unusableLines() {
        QFETCH(QStringList, arguments);
        const CommandLineSwitches switches = ParseCommandLine(arguments);
        QVERIFY(!switches.error.isEmpty());
        QFETCH(QString, errorPart);
        QVERIFY2(switches.error.contains(errorPart), qPrintable(switches.error));
    }

    void helpWinsAndNamesEverySwitchAndVariable() {
        const CommandLineSwitches switches = ParseCommandLine({"-debug", "--help"});
        QVERIFY(switches.help);
        QVERIFY(switches.error.isEmpty());
        const QString usage = UsageText();
        // The space after VANTOR_PIPE matters: without it, VANTOR_PIPE_KEY alone would satisfy the
        // check.
        for (const char* word : {"-debug", "-block", "-local", "--pipe PATH", "--pipe-key KEY",
                                 "--help", "--version", "VANTOR_PIPE ", "VANTOR_PIPE_KEY",
                                 "VANTOR_UPDATE_URL", "VANTOR_DOWNLOAD_URL", "VANTOR_HELP_URL"})
            QVERIFY2(usage.contains(word), word);
    }

    void versionIsAskedForWithoutTouchingTheConnection() {
        // The key "x" would be an error in an ordinary line, but --version keeps it from being
        // judged.
        const CommandLineSwitches switches = ParseCommandLine({"--version", "--pipe-key", "x"});
        QVERIFY(switches.version);
        QVERIFY(switches.error.isEmpty());
        QVERIFY(switches.pipePath.empty());  // the bad key was not applied
        QVERIFY(!ParseCommandLine({"-debug"}).version);
    }
};

QTEST_GUILESS_MAIN(CommandLineSwitchesTest)
#include "CommandLineSwitchesTest.moc"
