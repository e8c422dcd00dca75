// SPDX-License-Identifier: GPL-3.0-or-later
// The handling of the server's replies and notices: the reply table with its defaults, the
// order of handling, questions and messages, and one update of the controls per burst.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>
#include <functional>

#include "manager/core/ReplyProcessor.h"
#include "tests/manager/core/FakePrompts.h"

using namespace vnt;
using namespace vnt::manager;
using vnt::manager::test::FakePrompts;
using Messages = std::vector<std::string>;
using Reading = std::function<QVariant(const ManagerState&, const ClientListModel&)>;
// Registers the function type with Qt's meta-type system, so a test table can carry a function in
// a column and QFETCH can take it out again. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Reading)

namespace {

// Converts each text to a UTF-8 std::string, the form ProcReply takes, and keeps the order of the
// list.
Messages FromList(const QStringList& list) {
    Messages messages;
    for (const QString& text : list) messages.push_back(text.toStdString());
    return messages;
}

// Packs several numbers into one QVariant as a list of texts, so one "expected" column serves rows
// that check one value or two. Ints({2000, 2000}) becomes the list "2000", "2000".
QVariant Ints(std::initializer_list<int> values) {
    QStringList texts;
    for (int value : values) texts << QString::number(value);
    return texts;
}

// Does the same for flags: Bools({true, false}) becomes the list "1", "0".
QVariant Bools(std::initializer_list<bool> values) {
    QStringList texts;
    for (bool value : values) texts << (value ? "1" : "0");
    return texts;
}

}  // namespace

// Each test feeds message texts to a ReplyProcessor and then looks at what they left behind:
// fields of the ManagerState, rows of the client model, prompts recorded by the fake, or signals
// caught by a QSignalSpy. Tests about a message's effect go through Process, which handles it
// within the call. Tests about timing, order or bursts call ProcReply alone and let the event loop
// do the handling. All four members are renewed before every test function and every data row, so
// no row sees the effects of another.
class ReplyProcessorTest : public QObject {
    Q_OBJECT

    ManagerState state;
    ClientListModel* clients = nullptr;
    FakePrompts prompts;
    ReplyProcessor* replies = nullptr;

    // Queues the messages and handles them before returning, so the checks can follow directly
    // without an event loop. It can also be called while another Process is still running, which
    // the config error test does from inside a prompt.
    void Process(const QStringList& messages) {
        replies->ProcReply(FromList(messages));
        replies->HandlePending();
    }

  private slots:
    // Runs before each test function and each data row. The state and the prompts are reset by
    // assignment and keep their addresses, while the model and the processor that works on them
    // are built anew.
    void init() {
        state = ManagerState();
        prompts = FakePrompts();
        clients = new ClientListModel(this);
        // Watches the model through its signals for the whole test and reports a breach of the
        // item model rules, such as wrong row counts around an insertion, as a test failure. As a
        // child of the model it is deleted together with it.
        new QAbstractItemModelTester(
            clients, QAbstractItemModelTester::FailureReportingMode::QtTest, clients);
        replies = new ReplyProcessor(state, *clients, prompts, this);
    }
    // The processor goes first because it works on the model. Both also have the test object as
    // parent, and deleting a child takes it off the parent's list, so neither is deleted twice.
    void cleanup() {
        delete replies;
        delete clients;
    }

    // Each row names a message, a function that reads the affected fields, and the values expected
    // there. Where a setting is held both as an edited value and in oldSettings, the function
    // reads both, so a reply that reached only one of them would fail the row.
    void replyTableWithItsDefaults_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<Reading>("read");
        QTest::addColumn<QVariant>("expected");
        auto row = [](const char* name, const char* message, Reading read, QVariant expected) {
            QTest::newRow(name) << QString(message) << read << expected;
        };
        auto tcpPort = [](const ManagerState& s, const ClientListModel&) {
            return Ints({s.edited.tcpPort, s.oldSettings.tcpPort});
        };
        row("port", "getport:2000", tcpPort, Ints({2000, 2000}));
        // Text that is not a number gives the port's default 1026, not 0 and not an error.
        row("port not a number", "getport:x", tcpPort, Ints({1026, 1026}));
        auto udpPort = [](const ManagerState& s, const ClientListModel&) {
            return Ints({s.edited.udpPort, s.oldSettings.udpPort});
        };
        row("udp port", "getudpport:3000", udpPort, Ints({3000, 3000}));
        // An empty payload counts as not a number too, so the UDP port becomes 1037.
        row("udp port not a number", "getudpport:", udpPort, Ints({1037, 1037}));
        auto backups = [](const ManagerState& s, const ClientListModel&) {
            return Ints({s.edited.backupCount, s.oldSettings.BackupCount});
        };
        row("backup count", "getbackupcount:4", backups, Ints({4, 4}));
        // Only digits are understood: "four" gives the default 10 in both places.
        row("backup count not a number", "getbackupcount:four", backups, Ints({10, 10}));
        auto logSize = [](const ManagerState& s, const ClientListModel&) {
            return QVariant(s.maxLogSize);
        };
        row("log size", "getlogsize:512", logSize, 512);
        row("log size not a number", "getlogsize:big", logSize, 128);
        auto mode = [](const ManagerState& s, const ClientListModel&) {
            return Ints({s.edited.fileMode, s.oldSettings.phMode});
        };
        row("file mode", "getfilemode:2", mode, Ints({2, 2}));
        row("file mode not a number", "getfilemode:?", mode, Ints({0, 0}));
        auto update = [](const ManagerState& s, const ClientListModel&) {
            return Bools({s.edited.fileUpdateStart, s.oldSettings.FileUpdateStart});
        };
        row("update on start", "getfileupdate:1", update, Bools({true, true}));
        row("update on start not a number", "getfileupdate:y", update, Bools({false, false}));
        auto location = [](const ManagerState& s, const ClientListModel&) {
            return QVariant(QStringList{s.edited.location, s.oldSettings.phLocation});
        };
        // The payload is taken as one text, so the blank inside the path survives.
        row("file", "getfile:/srv/a b.vtp", location,
            QVariant(QStringList{"/srv/a b.vtp", "/srv/a b.vtp"}));
        // Reads both defaults together, to show that a reply about one leaves the other alone. The
        // test sets DefConfig to false beforehand, so a true there can only come from the message.
        auto defaults = [](const ManagerState&, const ClientListModel& c) {
            return Bools({c.DefWrite(), c.DefConfig()});
        };
        row("defaults off", "getdefwrite:0", defaults, Bools({false, false}));
        // The fallback here is true: an unreadable payload turns the default write permission on,
        // while "0" turns it off.
        row("default write on error", "getdefwrite:x", defaults, Bools({true, false}));
        // A number other than 0 or 1 still counts as true: 5 switches the default on.
        row("default config", "getdefconfig:5", defaults, Bools({false, true}));
        // gotTCPMessage becomes true whatever the payload says, while tcpOk is false for "0" and
        // true for an empty payload.
        auto tcp = [](const ManagerState& s, const ClientListModel&) {
            return Bools({s.tcpOk, s.gotTCPMessage});
        };
        row("tcp failed", "gettcpok:0", tcp, Bools({false, true}));
        row("tcp on error", "gettcpok:", tcp, Bools({true, true}));
        auto running = [](const ManagerState& s, const ClientListModel&) {
            return QVariant(s.isRunning);
        };
        row("start", "start", running, true);
        // Keywords are matched without regard to case.
        row("start in capitals", "START", running, true);
        auto pass = [](const ManagerState& s, const ClientListModel&) {
            return QVariant(
                QStringList{s.curPass, s.oldSettings.Password, QString::number(s.curPassMode)});
        };
        // Only the first colon separates keyword and payload, so "getpass:a:b" yields the password
        // "a:b". The mode keeps the 2 the test set beforehand.
        row("password", "getpass:a:b", pass, QVariant(QStringList{"a:b", "a:b", "2"}));
        // An empty password also forces the mode from the preset 2 to 0.
        row("empty password: mode 0", "getpass:", pass, QVariant(QStringList{"", "", "0"}));
        auto passMode = [](const ManagerState& s, const ClientListModel&) {
            return Ints({s.curPassMode, s.oldSettings.askPassowrd});
        };
        row("pass mode", "getpassmode:0", passMode, Ints({0, 0}));
        // Modes outside the range and unreadable ones both become 1. The preset is 2, so the row
        // shows that the fallback is really written and not just left standing.
        row("pass mode out of range", "getpassmode:3", passMode, Ints({1, 1}));
        row("pass mode not a number", "getpassmode:-", passMode, Ints({1, 1}));
        auto count = [](const ManagerState& s, const ClientListModel&) {
            return QVariant(s.clCount);
        };
        row("client count", "clcount:7", count, 7);
        // A negative count leaves the preset 5 in place, whereas an unreadable one in the next row
        // is stored as 0.
        row("negative count ignored", "clcount:-2", count, 5);
        row("count not a number", "clcount:x", count, 0);
        auto fileStats = [](const ManagerState& s, const ClientListModel& c) {
            return QVariant(QStringList{s.isReadOnly ? "ro" : "rw", c.EditingBy()});
        };
        // The part before the semicolon is the read-only flag, the part after it the name that
        // EditingBy returns. An unreadable flag counts as not read-only.
        row("file status", "getfilestats:1;WG\\anna", fileStats,
            QVariant(QStringList{"ro", "WG\\anna"}));
        row("file status not a number", "getfilestats:x;", fileStats,
            QVariant(QStringList{"rw", ""}));
        // Reads three fields at once, so each row also shows that the other two stay untouched:
        // the log and config paths stay empty and the address keeps its preset 127.0.0.1.
        auto paths = [](const ManagerState& s, const ClientListModel&) {
            return QVariant(QStringList{s.logPath, s.configPath, s.serverIP});
        };
        row("log path", "getlogpath:/var/log.txt", paths,
            QVariant(QStringList{"/var/log.txt", "", "127.0.0.1"}));
        row("config path", "getconfigpath:/c.ini", paths,
            QVariant(QStringList{"", "/c.ini", "127.0.0.1"}));
        row("addresses", "getip:10.0.0.1,10.0.0.2", paths,
            QVariant(QStringList{"", "", "10.0.0.1,10.0.0.2"}));
        row("payload trimmed", "getip: \t10.0.0.3 ", paths,
            QVariant(QStringList{"", "", "10.0.0.3"}));
        row("unknown keyword ignored", "getsameusers:2", paths,
            QVariant(QStringList{"", "", "127.0.0.1"}));
    }
    void replyTableWithItsDefaults() {
        QFETCH(QString, message);
        QFETCH(Reading, read);
        QFETCH(QVariant, expected);
        // These presets differ from the fallbacks in the table, or, like the count of 5, show that
        // a message was ignored. They must be set before Process, which may overwrite them.
        state.clCount = 5;
        state.curPassMode = 2;
        state.serverIP = "127.0.0.1";
        clients->SetDefConfig(false);
        Process({message});
        QCOMPARE(read(state, *clients), expected);
    }

    // Both rows hold the same three kinds of message in a different order, and only the order
    // decides the result. In the first the client is added with time 0, then marked as gone while
    // its row stays, and still receives the time 60 although the ID is written in another case. In
    // the second the leave and the report find no client yet, so the later record's own values
    // stand: connected, time 5.
    void messagesOfOneChunkAreHandledInOrderLater_data() {
        QTest::addColumn<QStringList>("chunk");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("timeSaved");
        QTest::newRow("announce, leave, report")
            << QStringList{"cladd:1.1.1.1;1;1;WG\\a;;8.1.0;0;0;1;0;", "cldel:WG\\a",
                           "stats:wg\\A;60;1;"}
            << false << "60";
        QTest::newRow("leave before announce does nothing")
            << QStringList{"cldel:WG\\a", "stats:WG\\a;60;1;",
                           "cladd:1.1.1.1;1;1;WG\\a;;8.1.0;5;0;1;0;"}
            << true << "5";
    }
    // Shows that ProcReply only queues: the pending count equals the chunk size and the model is
    // still empty. The wait then runs the event loop until the single RepliesHandled for the whole
    // chunk arrives.
    void messagesOfOneChunkAreHandledInOrderLater() {
        QFETCH(QStringList, chunk);
        QSignalSpy handled(replies, &ReplyProcessor::RepliesHandled);
        replies->ProcReply(FromList(chunk));
        QCOMPARE(replies->PendingCount(), size_t(chunk.size()));
        QCOMPARE(clients->rowCount(), 0);  // handled from the event loop, not at once
        QVERIFY(handled.wait(1000));
        QCOMPARE(handled.count(), 1);
        QCOMPARE(clients->rowCount(), 1);
        QTEST(clients->Client(0).Connected, "connected");
        QTEST(QString::fromStdString(clients->Client(0).TimeSaved), "timeSaved");
    }

    // A different message between two log lines, and a second ProcReply call before the first was
    // handled, must not change the order. The later chunk joins the end of the same queue.
    void logLinesKeepTheirOrder() {
        QSignalSpy lines(replies, &ReplyProcessor::LogLineAdded);
        replies->ProcReply({"addlog:one", "getport:1", "addlog:two"});
        replies->ProcReply({"addlog:three"});
        QTRY_COMPARE(lines.count(), 3);
        QCOMPARE(lines[0][0].toString(), QString("one"));
        QCOMPARE(lines[1][0].toString(), QString("two"));
        QCOMPARE(lines[2][0].toString(), QString("three"));
    }

    // The oldest version accepted is 8.0.15. An empty version counts as too old, just like 8.0.14.
    void serverVersionThreshold_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("incompatible");
        QTest::newRow("8.0.14, No") << "8.0.14" << false << true;
        QTest::newRow("8.0.14, Yes opens the page") << "8.0.14" << true << true;
        QTest::newRow("8.0.15") << "8.0.15" << true << false;
        QTest::newRow("8.1.0") << "8.1.0" << true << false;
        QTest::newRow("no version") << "" << false << true;
    }
    // An old server is always disconnected, whether the user answers Yes or No; the answer decides
    // only whether the download page opens. isStartFinished and the version are set in every case.
    void serverVersionThreshold() {
        QFETCH(QString, version);
        QFETCH(bool, answer);
        QFETCH(bool, incompatible);
        prompts.answer = answer;
        QSignalSpy disconnect(replies, &ReplyProcessor::DisconnectRequested);
        Process({"getver:" + version});
        QVERIFY(state.isStartFinished);
        QCOMPARE(state.servVer, version);
        QCOMPARE(state.isCompatible, !incompatible);
        QCOMPARE(disconnect.count(), incompatible ? 1 : 0);
        QCOMPARE(prompts.asked.size(), incompatible ? 1 : 0);
        if (incompatible) {
            QCOMPARE(prompts.asked[0].caption, 601);
            QCOMPARE(prompts.asked[0].text, 658);
        }
        QCOMPARE(prompts.downloadPagesOpened, incompatible && answer ? 1 : 0);
    }

    // The server can also judge compatibility itself. Its refusal asks with text 635 instead of
    // 658 and requests one disconnect. The later approval, written with a capital letter, restores
    // isCompatible without a further disconnect.
    void compatibilityReplies() {
        prompts.answer = false;
        QSignalSpy disconnect(replies, &ReplyProcessor::DisconnectRequested);
        Process({"notcompatible"});
        QVERIFY(!state.isCompatible);
        QCOMPARE(disconnect.count(), 1);
        QCOMPARE(prompts.asked[0].text, 635);
        Process({"Compatible"});
        QVERIFY(state.isCompatible);
        QCOMPARE(disconnect.count(), 1);
    }

    // Statistics start switched on, so "1" changes nothing and sends nothing. Of two "0" replies
    // only the first is a change and is answered. An unreadable value counts as on, so after a "0"
    // it is a change again and sends "setdostats:1".
    void statisticsSwitchAnswersOnlyAChange_data() {
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("doStats");
        QTest::newRow("0 twice") << QStringList{"getdostats:0", "getdostats:0"}
                                 << QStringList{"setdostats:0"} << false;
        QTest::newRow("1 while on") << QStringList{"getdostats:1"} << QStringList{} << true;
        QTest::newRow("not a number means on")
            << QStringList{"getdostats:0", "getdostats:x"}
            << QStringList{"setdostats:0", "setdostats:1"} << true;
    }
    void statisticsSwitchAnswersOnlyAChange() {
        QFETCH(QStringList, replies);
        QFETCH(QStringList, sent);
        QFETCH(bool, doStats);
        // The fetched column named replies hides the member of the same name, hence this-> here.
        QSignalSpy commands(this->replies, &ReplyProcessor::CommandReady);
        QSignalSpy switched(this->replies, &ReplyProcessor::DoStatsChanged);
        // Handles each reply in its own Process call, so every one meets the state its predecessor
        // left behind.
        for (const QString& reply : replies) Process({reply});
        QStringList commandTexts;
        for (const QList<QVariant>& command : commands) commandTexts << command[0].toString();
        QCOMPARE(commandTexts, sent);
        QCOMPARE(switched.count(), sent.size());
        QCOMPARE(state.doStats, doStats);
        QCOMPARE(state.oldSettings.doStats, doStats);
    }

    void aSecondConfigErrorWhileTheFirstIsShownIsDropped() {
        // Plays a second error arriving while the first message is still open, by entering Process
        // again from inside the prompt. The size condition limits the nesting: without it, a
        // processor that let the nested error through would recurse without end.
        prompts.whileShown = [this] {
            if (prompts.shown.size() == 1) Process({"configerr"});
        };
        Process({"configerr"});
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].caption, 601);
        QCOMPARE(prompts.shown[0].text, 660);
        // The flag is cleared once the message has been closed, so the next error is shown again;
        // a flag left set would silence all later ones.
        QVERIFY(!state.configMsgOn);
        Process({"configerr"});
        QCOMPARE(prompts.shown.size(), 2);
    }

    void anIncompatibleClientIsReportedOncePerAddress() {
        Process({"ncclient:10.0.0.9", "ncclient:10.0.0.9", "ncclient:10.0.0.8"});
        QCOMPARE(prompts.shown.size(), 2);
        QCOMPARE(prompts.shown[0].text, 646);
        QCOMPARE(prompts.shown[0].arguments, QStringList{"10.0.0.9"});
        QCOMPARE(prompts.shown[1].arguments, QStringList{"10.0.0.8"});
    }

    // "ok" makes the new path the reported one too. "NOFILE" puts the old path back into the
    // edited field and shows message 615. An answer of another kind changes neither path and shows
    // nothing.
    void aRefusedPhraseFileRestoresTheLocation_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("old");
        QTest::addColumn<int>("messages");
        QTest::newRow("OK") << "setfile:ok"
                            << "/new.vtp"
                            << "/new.vtp" << 0;
        QTest::newRow("nofile") << "setfile:NOFILE"
                                << "/old.vtp"
                                << "/old.vtp" << 1;
        QTest::newRow("other") << "setfile:what"
                               << "/new.vtp"
                               << "/old.vtp" << 0;
    }
    void aRefusedPhraseFileRestoresTheLocation() {
        QFETCH(QString, reply);
        QFETCH(int, messages);
        state.oldSettings.phLocation = "/old.vtp";
        state.edited.location = "/new.vtp";
        Process({reply});
        QTEST(state.edited.location, "location");
        QTEST(state.oldSettings.phLocation, "old");
        QCOMPARE(prompts.shown.size(), messages);
        if (messages) QCOMPARE(prompts.shown[0].text, 615);
        // Every answer, a refusal included, ends with the hint in its applied state.
        QCOMPARE(state.hintStatus, int(kHintApplied));
    }

    // The client starts with time 7 and money 1, so a changed value is easy to tell from a kept
    // one. "stats:WG\a;" has its separator but no values, and both become 0. Without any semicolon
    // the notice is dropped: 7 and 1 remain and RepliesHandled is not emitted.
    void statisticsWithoutSeparatorsAreDropped_data() {
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("money");
        QTest::addColumn<int>("updates");
        QTest::newRow("whole") << "stats:WG\\a;120;3.5;"
                               << "120"
                               << "3.5" << 1;
        QTest::newRow("missing values count 0") << "stats:WG\\a;"
                                                << "0"
                                                << "0" << 1;
        QTest::newRow("no separator: dropped") << "stats:WG\\a"
                                               << "7"
                                               << "1" << 0;
    }
    void statisticsWithoutSeparatorsAreDropped() {
        QFETCH(QString, notice);
        QFETCH(int, updates);
        Process({"cladd:1.1.1.1;1;1;WG\\a;;8.1.0;7;1;1;0;"});
        // Created after the client was added, so the signal of that first Process is not counted.
        QSignalSpy handled(replies, &ReplyProcessor::RepliesHandled);
        Process({notice});
        QCOMPARE(handled.count(), updates);
        QTEST(QString::fromStdString(clients->Client(0).TimeSaved), "time");
        QTEST(QString::fromStdString(clients->Client(0).MoneySaved), "money");
    }

    void aBurstIsOneUpdateAndOneInsertion() {
        // With an hour to spend, the time limit cannot split the burst, so the counts of one below
        // do not depend on the speed of the machine.
        replies->SetTimeBudget(std::chrono::hours(1));
        QSignalSpy handled(replies, &ReplyProcessor::RepliesHandled);
        QSignalSpy inserted(clients, &QAbstractItemModel::rowsInserted);
        Messages burst;
        for (int i = 0; i < 1000; ++i)
            burst.push_back("cladd:10.0.0.1;1;1;WG\\pc" + std::to_string(i) + ";;8.1.0;0;0;1;0;");
        replies->ProcReply(burst);
        QVERIFY(handled.wait(2000));
        QCOMPARE(handled.count(), 1);
        // The 1000 records reach the model as a single insertion, so an attached view is told once
        // and not a thousand times.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(clients->rowCount(), 1000);
        QCOMPARE(state.clCount, 1000);
    }

    // With no time to spend, a turn gives up before the queue is empty and the rest waits for a
    // later turn. At least two RepliesHandled signals prove the split; how many messages fit into
    // a turn is left open. The last port, 3, shows that the order holds across turns.
    void aSmallBudgetSpreadsTheWorkOverTurns() {
        replies->SetTimeBudget(std::chrono::milliseconds(0));
        QSignalSpy handled(replies, &ReplyProcessor::RepliesHandled);
        replies->ProcReply({"getport:1", "getport:2", "getport:3"});
        QTRY_COMPARE(replies->PendingCount(), size_t(0));
        QVERIFY(handled.count() >= 2);
        QCOMPARE(state.oldSettings.tcpPort, 3);
    }

    // A listing is a run of "backup:" records closed by "backupsend". Each row gives a first and a
    // second batch, and the list expected before and after the closing message of the second.
    void backupListingsReplaceTheListWhenComplete_data() {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QStringList>("shownMeanwhile");
        QTest::addColumn<QStringList>("shownAfter");
        QTest::newRow("a newer listing replaces, not appends")
            << QStringList{"backup:p.vtp.2.bak;20;15.12.2026 10:00:00",
                           "backup:p.vtp.1.bak;10;14.12.2026 09:00:00", "backupsend"}
            << QStringList{"backup:p.vtp.3.bak;30;16.12.2026 08:00:00"}
            << QStringList{"p.vtp.2.bak|20|15.12.2026 10:00:00",
                           "p.vtp.1.bak|10|14.12.2026 09:00:00"}
            << QStringList{"p.vtp.3.bak|30|16.12.2026 08:00:00"};
        QTest::newRow("names holding ';' split from the right")
            << QStringList{"backupsend"} << QStringList{"backup:a;b.vtp.bak;7;t 1"} << QStringList{}
            << QStringList{"a;b.vtp.bak|7|t 1"};
        // "nosize;t" has too few fields and "big" is not a number. Both records are skipped, and
        // the readable one after them still gets in.
        QTest::newRow("records that cannot be read are left out")
            << QStringList{"backup:x.bak;1;t", "backupsend"}
            << QStringList{"backup:nosize;t", "backup:y.bak;big;t", "backup:z.bak;2;u"}
            << QStringList{"x.bak|1|t"} << QStringList{"z.bak|2|u"};
        QTest::newRow("an empty listing empties the list")
            << QStringList{"backup:x.bak;1;t", "backupsend"} << QStringList{}
            << QStringList{"x.bak|1|t"} << QStringList{};
    }
    // The second batch is checked before its "backupsend" arrives: until then the list still shows
    // the first listing, so a user never sees a half-filled one. The closing message then swaps in
    // the new records.
    void backupListingsReplaceTheListWhenComplete() {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        auto shown = [this] {
            QStringList rows;
            for (const BackupRecord& backup : state.backups.Backups())
                rows << QString::fromStdString(backup.name + '|' + std::to_string(backup.size) +
                                               '|' + backup.time);
            return rows;
        };
        Process(first);
        Process(second);
        QTEST(shown(), "shownMeanwhile");
        Process({"backupsend"});
        QTEST(shown(), "shownAfter");
    }

    // Two file statuses lead to two "getbackups" requests, while the port reply between them
    // causes none.
    void everyFileStatusAsksForTheBackupsAgain() {
        QSignalSpy commands(replies, &ReplyProcessor::CommandReady);
        Process({"getfilestats:0;", "getport:1", "getfilestats:0;WS\\a"});
        QCOMPARE(commands.count(), 2);
        for (const QList<QVariant>& command : commands)
            QCOMPARE(command.at(0).toString(), QString("getbackups"));
    }

    // A client's file is unknown (text 0) until a "clfile:" notice says current (1, text 44) or
    // outdated (0, text 45).
    void fileFreshnessFollowsItsNotices_data() {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QList<int>>("fileTexts");  // of every row, 0 while unknown
        const QString a = "cladd:1.1.1.1;1;1;WG\\a;;8.1.0;0;0;1;0;";
        const QString b = "cladd:1.1.1.2;1;1;WG\\b;;8.1.0;0;0;1;0;";
        QTest::newRow("unknown until told") << QStringList{a, b} << QList<int>{0, 0};
        QTest::newRow("current and outdated")
            << QStringList{a, "clfile:WG\\a;1", b, "clfile:WG\\b;0"} << QList<int>{44, 45};
        QTest::newRow("flips, in any case of the ID")
            << QStringList{a, "clfile:WG\\a;1", "clfile:wg\\A;0"} << QList<int>{45};
        // Neither a second "cladd" for the same ID nor leaving and coming back resets the value:
        // it is still 45 at the end.
        QTest::newRow("a repeated record keeps the value")
            << QStringList{a, "clfile:WG\\a;0", a, "cldel:WG\\a", a} << QList<int>{45};
        QTest::newRow("unknown ID ignored")
            << QStringList{a, "clfile:WG\\a;1", "clfile:WG\\ghost;0"} << QList<int>{44};
        // Three unreadable notices follow a good one: a flag other than 0 or 1, a missing flag,
        // and an empty payload. None of them disturbs the value set before.
        QTest::newRow("unreadable notices ignored")
            << QStringList{a, "clfile:WG\\a;1", "clfile:WG\\a;2", "clfile:WG\\a", "clfile:"}
            << QList<int>{44};
    }
    void fileFreshnessFollowsItsNotices() {
        QFETCH(QStringList, messages);
        Process(messages);
        QList<int> fileTexts;
        for (int row = 0; row < clients->rowCount(); ++row)
            fileTexts << clients->FileStateText(row);
        QTEST(fileTexts, "fileTexts");
    }

    // Each answer of the server maps to one message. Success uses caption 617, all others 676. The
    // arguments come from the pending request's time, from the name after the semicolon, or not at
    // all. Only "unknown" and "changed" ask for the backup list again, since the list shown no
    // longer matches the server.
    void recoveryAnswersAreReported_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("caption");
        QTest::addColumn<int>("text");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("listAskedAgain");
        const QString time = "14.12.2026 09:00:00";
        QTest::newRow("restored") << "restorebackup:OK" << 617 << 665 << QStringList{time} << false;
        QTest::newRow("unknown name")
            << "restorebackup:unknown" << 676 << 666 << QStringList{time} << true;
        QTest::newRow("locked") << "restorebackup:locked;WG\\ws7" << 676 << 667
                                << QStringList{"WG\\ws7"} << false;
        QTest::newRow("read-only")
            << "restorebackup:readonly" << 676 << 668 << QStringList{} << false;
        QTest::newRow("not shared")
            << "restorebackup:notshared" << 676 << 669 << QStringList{} << false;
        QTest::newRow("changed meanwhile")
            << "restorebackup:changed" << 676 << 670 << QStringList{} << true;
        // The reason is everything after the first semicolon, so a semicolon inside it is kept.
        QTest::newRow("failed with the server's reason")
            << "restorebackup:failed;No space left on device; disk full" << 676 << 671
            << QStringList{"No space left on device; disk full"} << false;
        QTest::newRow("released") << "releaselock:OK;WG\\ws7" << 617 << 673
                                  << QStringList{"WG\\ws7"} << false;
        QTest::newRow("held by another")
            << "releaselock:other;WG\\ws8" << 676 << 675 << QStringList{"WG\\ws8"} << false;
        QTest::newRow("already free") << "releaselock:free" << 676 << 674 << QStringList{} << false;
    }
    void recoveryAnswersAreReported() {
        QFETCH(QString, answer);
        QFETCH(QStringList, arguments);
        // The answers "OK" and "unknown" name no backup. The time in their messages is taken from
        // this request, so it has to be stored before the answer is handled.
        state.backups.SetRestoreRequest({"p.vtp.1.bak", 10, "14.12.2026 09:00:00"});
        QSignalSpy commands(replies, &ReplyProcessor::CommandReady);
        Process({answer});
        QCOMPARE(prompts.shown.size(), 1);
        QTEST(prompts.shown[0].caption, "caption");
        QTEST(prompts.shown[0].text, "text");
        QCOMPARE(prompts.shown[0].arguments, arguments);
        // True only if exactly one command was sent and it is "getbackups", so a row that expects
        // no new list fails if it is requested.
        QTEST(commands.count() == 1 && commands[0].at(0).toString() == "getbackups",
              "listAskedAgain");
    }

    // The wait gives a turn that ProcReply has already scheduled the chance to run. It must find
    // nothing to do, and the port keeps its initial 1026.
    void droppedMessagesAreNotHandled() {
        replies->ProcReply({"getport:5"});
        replies->DropPending();
        QTest::qWait(20);
        QCOMPARE(state.oldSettings.tcpPort, 1026);
    }
};

// Runs the tests with a QCoreApplication, which needs no display but still provides the event loop
// that the waiting tests depend on.
QTEST_GUILESS_MAIN(ReplyProcessorTest)
#include "ReplyProcessorTest.moc"
