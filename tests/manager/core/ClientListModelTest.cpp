// SPDX-License-Identifier: GPL-3.0-or-later
// The client list model and the Monitor page's routines on it: records, lookups, status,
// statistics totals, and the commands of clicks, apply-to-all and Block/Unblock.
#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

#include "client/admin/ClientRecord.h"
#include "manager/core/ClientCommands.h"
#include "manager/core/ClientListModel.h"
#include "manager/core/UsageTotals.h"
#include "tests/manager/core/FakePrompts.h"

using namespace vnt;
using namespace vnt::manager;
using vnt::manager::test::FakePrompts;
using CommandRun = std::function<QStringList(ClientListModel&, UserPrompts&)>;
// QVariant carries the values of a test data column, so a std::function has to be known as a
// metatype before listClearedWhileAsking can use one. The macro specialises a global template and
// therefore stands outside the anonymous namespace.
Q_DECLARE_METATYPE(CommandRun)

namespace {

// Sets only what the tests vary. CanWrite and CanConfig keep the record's own defaults, and
// several tests rely on the write right being there from the start: a refused withdrawal, for
// example, expects CanWrite to be true still. Connected and blocked are independent here, so a
// record can carry both flags.
ClientRecord Client(const std::string& id, bool connected = true, bool blocked = false) {
    ClientRecord record;
    record.IP = "10.0.0.1";
    record.ID = id;
    record.Version = "8.1.0";
    record.Connected = connected;
    record.Blocked = blocked;
    return record;
}

// For the totals only: the record has no ID and never goes into the model.
ClientRecord Stats(const std::string& time, const std::string& money) {
    ClientRecord record;
    record.TimeSaved = time;
    record.MoneySaved = money;
    return record;
}

}  // namespace

// Qt Test calls init() and cleanup() around each data row, not just around each test function, so
// every row starts with an empty model, no editor and no questions asked. A slot ending in _data
// fills the table for the slot of the same name, and QFETCH finds the values by column name, so
// the order of the fetches does not matter. The tests drive the model through the calls that
// announce, update and disconnect clients, then compare return values, signals and the commands
// the routines hand back.
class ClientListModelTest : public QObject {
    Q_OBJECT

    ClientListModel* model = nullptr;
    // Watches the model's signals during every test and checks that row counts, indexes and
    // insertions agree with each other. A breach fails the running test, even one that is about
    // something else.
    QAbstractItemModelTester* tester = nullptr;
    // Stands in for the user: answer is the reply it gives, asked collects the questions, and
    // whileAsked runs while a question is open.
    FakePrompts prompts;

  private slots:
    void init() {
        model = new ClientListModel(this);
        // Attached while the model is still empty, so that it sees every later change from the
        // first insertion on.
        tester = new QAbstractItemModelTester(
            model, QAbstractItemModelTester::FailureReportingMode::QtTest, this);
        // Each text becomes its own number, which lets statusTextByState compare 40 with "40"
        // without any language texts loaded.
        model->SetTextSource([](int number) { return QString::number(number); });
        // A fresh object also drops the whileAsked hook of listClearedWhileAsking; left in place,
        // it would clear the list in the middle of a later test's question.
        prompts = FakePrompts();
    }
    // Runs after a failed row as well. The tester goes first because it refers to the model. Both
    // have this object as parent, and deleting them here takes them off its child list, so they
    // are not deleted a second time.
    void cleanup() {
        delete tester;
        delete model;
        // The default locale belongs to the whole process; without this, the German rows of the
        // money test would change the number format for the tests after them.
        QLocale::setDefault(QLocale::c());
    }

    // The fields checked are, counted from one: address 1, write right 2, config right 3, ID 4,
    // time saved 7, connected 9 and blocked 10. In the first row that gives 1 and 0 for the
    // rights, "3600" for the time, then 1 for connected and 0 for blocked.
    void recordsParseAsTheManagerReadsThem_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("canWrite");
        QTest::addColumn<bool>("canConfig");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("timeSaved");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("normal") << "10.0.0.7;1;0;WG\\PC\\anna;;8.1.0;3600;12.50;1;0;"
                                << "10.0.0.7" << true << false << "WG\\PC\\anna"
                                << "3600" << true << false;
        // The time field is present but empty and stays empty. Only a field that was not read
        // leaves the default "0", as in the rows without one below.
        QTest::newRow("blocked record") << ";1;1;WG\\anna;;;;;0;1;"
                                        << "" << true << true << "WG\\anna"
                                        << "" << false << true;
        QTest::newRow("blocked, defaults off") << ";0;0;WG\\bob;;;;;0;1;"
                                               << "" << false << false << "WG\\bob"
                                               << "" << false << true;
        // The whole text becomes the address, and everything else keeps its default: both rights
        // granted, time "0", neither connected nor blocked.
        QTest::newRow("no semicolon: an address only") << "10.1.1.1"
                                                       << "10.1.1.1" << true << true << ""
                                                       << "0" << false << false;
        // Rights that cannot be read as numbers come out as granted. The 5 stands where the time
        // saved belongs, but no semicolon follows it, and the expected time is the default "0": a
        // last field without its semicolon is not taken.
        QTest::newRow("flags that are not numbers") << "1.2.3.4;x;y;id;;v;5"
                                                    << "1.2.3.4" << true << true << "id"
                                                    << "0" << false << false;
    }
    void recordsParseAsTheManagerReadsThem() {
        QFETCH(QString, ip);
        QFETCH(bool, canWrite);
        QFETCH(bool, canConfig);
        QFETCH(QString, id);
        QFETCH(QString, timeSaved);
        QFETCH(bool, connected);
        QFETCH(bool, blocked);
        QFETCH(QString, payload);
        ClientRecord record = ParseClientRecord(payload.toStdString());
        QCOMPARE(QString::fromStdString(record.IP), ip);
        QCOMPARE(record.CanWrite, canWrite);
        QCOMPARE(record.CanConfig, canConfig);
        QCOMPARE(QString::fromStdString(record.ID), id);
        QCOMPARE(QString::fromStdString(record.TimeSaved), timeSaved);
        QCOMPARE(record.Connected, connected);
        QCOMPARE(record.Blocked, blocked);
    }

    // AddOrUpdateClient returns by how much the number of unblocked clients changed, not whether a
    // row was added. A client that goes unblocked, blocked, unblocked gives 1, -1, 1, and a new
    // client that is already blocked gives 0 although it gets a row.
    void clientCountFollowsNewBlockedAndUnblockedClients_data() {
        QTest::addColumn<QList<bool>>("blockedStates");  // one client announced in these states
        QTest::addColumn<QList<int>>("deltas");
        QTest::newRow("new client") << QList<bool>{false} << QList<int>{1};
        QTest::newRow("new blocked client") << QList<bool>{true} << QList<int>{0};
        QTest::newRow("announced again") << QList<bool>{false, false} << QList<int>{1, 0};
        QTest::newRow("blocked, then unblocked")
            << QList<bool>{false, true, false} << QList<int>{1, -1, 1};
        QTest::newRow("blocked twice counts once")
            << QList<bool>{false, true, true} << QList<int>{1, -1, 0};
    }
    void clientCountFollowsNewBlockedAndUnblockedClients() {
        QFETCH(QList<bool>, blockedStates);
        QFETCH(QList<int>, deltas);
        for (qsizetype i = 0; i < blockedStates.size(); ++i)
            QCOMPARE(model->AddOrUpdateClient(Client("WG\\anna", true, blockedStates[i])),
                     deltas[i]);
        // All announcements had the same ID, so they must have ended in one row.
        QCOMPARE(model->rowCount(), 1);
    }

    // Each step: the client, "+" announced connected, "-" reported gone, "b" announced blocked,
    // "o" announced as not connected; the count after it.
    void connectedCountCountsOnlyConnectedRows_data() {
        // Blocked clients do not count, whatever their connected flag says: step "ab" announces
        // client a with both flags set, and the count drops from 1 to 0.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("two come, one goes") << QStringList{"a+", "b+", "a-"} << QList<int>{1, 2, 1};
        QTest::newRow("gone twice counts once")
            << QStringList{"a+", "a-", "a-"} << QList<int>{1, 0, 0};
        QTest::newRow("known but not connected") << QStringList{"a o", "b+"} << QList<int>{0, 1};
        QTest::newRow("reconnects") << QStringList{"a+", "a-", "a+"} << QList<int>{1, 0, 1};
        QTest::newRow("blocked while connected") << QStringList{"a+", "ab"} << QList<int>{1, 0};
        QTest::newRow("announced gone") << QStringList{"a+", "a o"} << QList<int>{1, 0};
    }
    // The first character of a step names the client and the last one says what happens, so "b+"
    // is client b connecting, "ab" is client a blocked, and the blank in "a o" is skipped. The
    // count is compared after every step, which catches an error that a later step would cancel
    // out.
    void connectedCountCountsOnlyConnectedRows() {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, counts);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const std::string id = "WG\\" + steps[i].left(1).toStdString();
            const QChar what = steps[i].back();
            // Two ways lead to a client that is gone: a disconnect report here, and a new
            // announcement with the connected flag off below. Both have to lower the count, and
            // neither may do so twice.
            if (what == u'-')
                model->SetClientDisconnected(QString::fromStdString(id));
            else
                model->AddOrUpdateClient(Client(id, what == u'+' || what == u'b', what == u'b'));
            QCOMPARE(model->ConnectedCount(), counts[i]);
        }
        // Some rows end with clients still connected, so the count has to be reset together with
        // the list.
        model->ClearClients();
        QCOMPARE(model->ConnectedCount(), 0);
    }

    // Announcements and statistics find a client whatever the case of its ID, while a disconnect
    // must match the stored spelling exactly. So "wg\ANNA" updates the time saved of "WG\Anna" but
    // does not mark it as gone.
    void lookupsAreExactOnlyForDisconnects_data() {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<bool>("disconnects");
        QTest::addColumn<bool>("updatesStats");
        QTest::newRow("same spelling") << "WG\\Anna" << true << true;
        QTest::newRow("other case") << "wg\\ANNA" << false << true;
        QTest::newRow("unknown") << "WG\\bob" << false << false;
    }
    void lookupsAreExactOnlyForDisconnects() {
        QFETCH(bool, disconnects);
        QFETCH(bool, updatesStats);
        QFETCH(QString, reported);
        model->AddOrUpdateClient(Client("WG\\Anna"));
        model->AddOrUpdateClient(Client("wg\\anna"));  // the same client, one row
        QCOMPARE(model->rowCount(), 1);
        model->SetClientDisconnected(reported);
        QCOMPARE(!model->Client(0).Connected, disconnects);
        // Comes after the disconnect on purpose: in the first row the client is already gone by
        // now, and its statistics must still be taken.
        model->UpdateClientStats(reported, "60", "1.5");
        QCOMPARE(model->Client(0).TimeSaved == "60", updatesStats);
        // The second announcement used another spelling, but the first one stays on display. The
        // exact match for disconnects depends on that stored spelling.
        QCOMPARE(model->data(model->index(0, ClientListModel::kComputerColumn)).toString(),
                 QString("WG\\Anna"));
    }

    // The states are ranked: blocked wins over everything, then gone, then editing, and plain
    // connected comes last. That is why the editor who has gone shows 41 and not 42, and the
    // blocked editor shows 43.
    void statusTextByState_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("editingBy");
        QTest::addColumn<int>("text");
        QTest::newRow("connected") << true << false << "" << 40;
        QTest::newRow("gone") << false << false << "" << 41;
        QTest::newRow("editing") << true << false << "WG\\anna" << 42;
        QTest::newRow("editor gone") << false << false << "WG\\anna" << 41;
        QTest::newRow("blocked") << true << true << "WG\\anna" << 43;
    }
    // SetEditingBy returns true and sends one dataChanged only if the editor really changes. No
    // editor is set at first, so an empty name is no change and must stay silent.
    void statusTextByState() {
        QFETCH(QString, editingBy);
        QFETCH(int, text);
        QFETCH(bool, connected);
        QFETCH(bool, blocked);
        model->AddOrUpdateClient(Client("WG\\anna", connected, blocked));
        // Created after the client was added, so that it counts only what SetEditingBy causes.
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QCOMPARE(model->SetEditingBy(editingBy), !editingBy.isEmpty());
        QCOMPARE(changed.count(), editingBy.isEmpty() ? 0 : 1);
        QCOMPARE(model->ClientStatusText(0), text);
        QCOMPARE(model->data(model->index(0, ClientListModel::kStatusColumn)).toString(),
                 QString::number(text));
    }

    // Goes through every column, so a column added later is held to the same rule: the tooltip
    // repeats the cell's text, and a cell without text has no tooltip at all.
    void everyCellWithTextShowsItWholeWhenPointedAt() {
        model->AddOrUpdateClient(Client("OFFICE\\reception\\clara", true, false));
        QVERIFY(model->SetEditingBy("OFFICE\\reception\\clara"));
        int withText = 0;
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex cell = model->index(0, column);
            const QString text = model->data(cell).toString();
            QCOMPARE(model->data(cell, Qt::ToolTipRole).toString(), text);
            // An invalid QVariant also turns into an empty string, so the comparison above cannot
            // tell "no tooltip" from an empty one. This one can.
            QCOMPARE(model->data(cell, Qt::ToolTipRole).isValid(), !text.isEmpty());
            withText += text.isEmpty() ? 0 : 1;
        }
        // Without this the loop would also pass on a model that returns no text anywhere.
        QVERIFY(withText >= 3);  // status, address and computer name at least
    }

    // Between BeginBatch and EndBatch the model gathers changes and tells the views nothing;
    // EndBatch then sends one insertion and one change. Calls in the batch must still find both
    // the rows already shown and those that are waiting.
    void aBatchReachesTheViewsOnce() {
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        model->AddOrUpdateClient(Client("first"));
        QCOMPARE(inserted.count(), 1);
        model->BeginBatch();
        for (int i = 0; i < 500; ++i) model->AddOrUpdateClient(Client("c" + std::to_string(i)));
        model->UpdateClientStats("first", "60", "1");
        // c7 exists only inside the batch at this point, so the lookup has to cover rows that
        // rowCount() does not report yet.
        model->SetClientDisconnected("c7");
        QCOMPARE(model->rowCount(), 1);  // the views do not know the batch's rows yet
        model->EndBatch();
        QCOMPARE(model->rowCount(), 501);
        // One insertion for "first" before the batch and one for all 500 rows in it.
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(changed.count(), 1);
        // "first" is row 0 and c0 is row 1, so c7 is row 8.
        QVERIFY(!model->Client(8).Connected);
    }

    // Leftover seconds are dropped and units that are zero are left out: 90061 is 86400 + 3600 +
    // 60 + 1 and gives "1d 1h 1m", while two days and 120 seconds give "2d 2m" without hours.
    // Anything below one minute, negative values included, is a plain "0" without a unit.
    void formatDuration_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("day hour minute") << qint64(90061) << "1d 1h 1m";
        QTest::newRow("one hour") << qint64(3600) << "1h";
        QTest::newRow("seconds only") << qint64(59) << "0";
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("days and minutes") << qint64(2 * 86400 + 120) << "2d 2m";
        QTest::newRow("negative") << qint64(-7200) << "0";
    }
    void formatDuration() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(FormatDuration(seconds), text);
    }

    void timeSavedCellsAndTotal_data() {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("firstCell");
        QTest::addColumn<QString>("total");
        QTest::newRow("one hour") << QStringList{"3600"} << "1h"
                                  << "1h";
        QTest::newRow("zero") << QStringList{"0"} << "0"
                              << "0";
        // Text that is not a number shows as 0 and adds nothing, but it does not spoil the sum:
        // the 60 seconds beside it still give "1m".
        QTest::newRow("not a number counts 0") << QStringList{"abc", "60"} << "0"
                                               << "1m";
        // 86400 + 3600 + 61 is 90061 seconds. The values are added before formatting, so seconds
        // dropped in single cells can still make up a minute in the total.
        QTest::newRow("sum") << QStringList{"86400", "3600", "61"} << "1d"
                             << "1d 1h 1m";
        // Both values are the largest a qint64 holds. Their sum stops there instead of wrapping to
        // a negative number, which would show as "0", so the total equals the single cell.
        QTest::newRow("beyond the range stays at its end")
            << QStringList{"9223372036854775807", "9223372036854775807"}
            << "106751991167300d 15h 30m"
            << "106751991167300d 15h 30m";
    }
    // Checks two readers of the same text: the model's cell for the first value, and SumTimeSaved,
    // which works on a plain list of records and does not need the model.
    void timeSavedCellsAndTotal() {
        QFETCH(QString, firstCell);
        QFETCH(QString, total);
        QFETCH(QStringList, values);
        std::vector<ClientRecord> clients;
        for (const QString& value : values) {
            // The growing list size gives each client an ID of its own; with equal IDs the values
            // would overwrite each other in one row.
            ClientRecord client = Client("id" + std::to_string(clients.size()));
            client.TimeSaved = value.toStdString();
            clients.push_back(client);
            model->AddOrUpdateClient(client);
        }
        QCOMPARE(model->data(model->index(0, ClientListModel::kTimeSavedColumn)).toString(),
                 firstCell);
        QCOMPARE(SumTimeSaved(clients), total);
    }

    // Point and comma both count as the decimal separator on input, whatever the locale; only the
    // total is written in the locale's way. So "12.50" and "7,50" make 20 in both, and 3 + 0.25 is
    // "3.25" in C and "3,25" in German.
    void moneySumIgnoresTheSeparatorsSpelling_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("total");
        for (const char* locale : {"C", "de_DE"}) {
            const bool german = QString(locale) == "de_DE";
            QTest::addRow("%s: point and comma", locale)
                << locale << QStringList{"12.50", "7,50"} << "20";
            // "1,234.50" contains both separators and cannot be read as one number, so it is left
            // out and the total is 12.5, not 1247.
            QTest::addRow("%s: thousands separator left out", locale)
                << locale << QStringList{"12.50", "1,234.50"} << (german ? "12,5" : "12.5");
            QTest::addRow("%s: empty and whole", locale)
                << locale << QStringList{"", "3", "0,25"} << (german ? "3,25" : "3.25");
            QTest::addRow("%s: nothing readable", locale)
                << locale << QStringList{"a.b.c", "."} << "0";
        }
    }
    void moneySumIgnoresTheSeparatorsSpelling() {
        QFETCH(QString, locale);
        QFETCH(QStringList, values);
        QFETCH(QString, total);
        // Has to come before the sum, which takes the decimal separator of its result from the
        // default locale. cleanup() puts it back.
        QLocale::setDefault(QLocale(locale));
        std::vector<ClientRecord> clients;
        for (const QString& value : values) clients.push_back(Stats("0", value.toStdString()));
        QCOMPARE(SumMoneySaved(clients), total);
    }

    // "checked" is the state the click asks for, "rightAfter" the right in the model afterwards,
    // and "questions" how often the user was asked. Only withdrawing the write right from the
    // client that is editing asks; a No then sends nothing and keeps the right.
    void checkBoxClicks_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("rightAfter");
        QTest::addColumn<int>("questions");
        const int w = ClientListModel::kWriteColumn, c = ClientListModel::kConfigColumn;
        QTest::newRow("grant write") << w << true << false << false << false
                                     << QStringList{"setwrite:WG\\anna"} << true << 0;
        QTest::newRow("withdraw write") << w << false << false << false << false
                                        << QStringList{"removewrite:WG\\anna"} << false << 0;
        QTest::newRow("withdraw from the editor, Yes")
            << w << false << false << true << true << QStringList{"removewrite:WG\\anna"} << false
            << 1;
        QTest::newRow("withdraw from the editor, No")
            << w << false << false << true << false << QStringList{} << true << 1;
        QTest::newRow("grant config") << c << true << false << false << false
                                      << QStringList{"setconfig:WG\\anna"} << true << 0;
        // The prepared answer is No, yet the command is sent, which shows that the answer plays no
        // part for the config right.
        QTest::newRow("withdraw config from the editor, no question")
            << c << false << false << true << false << QStringList{"removeconfig:WG\\anna"} << false
            << 0;
        // The answer would be Yes here, so it is the blocked state alone that stops the click.
        QTest::newRow("blocked client: nothing")
            << w << false << true << false << true << QStringList{} << true << 0;
    }
    void checkBoxClicks() {
        QFETCH(bool, blocked);
        QFETCH(bool, editing);
        QFETCH(bool, answer);
        QFETCH(bool, checked);
        QFETCH(QStringList, commands);
        QFETCH(bool, rightAfter);
        QFETCH(int, questions);
        QFETCH(int, column);
        model->AddOrUpdateClient(Client("WG\\anna", true, blocked));
        if (editing) model->SetEditingBy("WG\\anna");
        prompts.answer = answer;
        // The call both returns the commands and changes the right in the model, so the box shows
        // the new state at once instead of waiting for the client to be announced again.
        QCOMPARE(CheckBoxCommands(*model, 0, column, checked, prompts), commands);
        const ClientRecord& client = model->Client(0);
        QCOMPARE(column == ClientListModel::kWriteColumn ? client.CanWrite : client.CanConfig,
                 rightAfter);
        QCOMPARE(prompts.asked.size(), questions);
    }

    // HeaderCheckCommand is not given the model, so it cannot touch a client's rights. Its command
    // carries only 1 or 0 and no ID.
    void headerBoxesSetTheDefaultsOnly() {
        model->AddOrUpdateClient(Client("a"));
        QCOMPARE(HeaderCheckCommand(ClientListModel::kWriteColumn, true), QString("setdefwrite:1"));
        QCOMPARE(HeaderCheckCommand(ClientListModel::kConfigColumn, false),
                 QString("setdefconfig:0"));
        QSignalSpy header(model, &QAbstractItemModel::headerDataChanged);
        model->SetDefWrite(true);
        // Setting the same value again must not send a second headerDataChanged.
        model->SetDefWrite(true);
        QCOMPARE(header.count(), 1);
        // Reads section 0, so the write default has to be shown in the first column of the model.
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
    }

    // Commands come from the last row to the first. Blocked clients are included, unlike with a
    // single click: d is blocked and still gets its command.
    void applyToAllGoesFromTheLastRowUp() {
        for (const char* id : {"a", "b", "c"}) model->AddOrUpdateClient(Client(id));
        model->AddOrUpdateClient(Client("d", false, true));
        model->SetEditingBy("b");
        // A No about the editor b skips only that row; the loop goes on to a, which loses its
        // right.
        prompts.answer = false;
        QCOMPARE(ApplyWriteToAll(*model, false, prompts),
                 (QStringList{"removewrite:d", "removewrite:c", "removewrite:a"}));
        QCOMPARE(prompts.asked.size(), 1);
        QVERIFY(model->Client(1).CanWrite);
        QVERIFY(!model->Client(0).CanWrite);
        // Withdrawing or granting the config right never asks, so the function takes no prompts
        // and b is included this time.
        QCOMPARE(ApplyConfigToAll(*model, true),
                 (QStringList{"setconfig:d", "setconfig:c", "setconfig:b", "setconfig:a"}));
    }

    // The selection holds two connected clients, two that are gone and one already blocked. The
    // blocked one gets no command, the two connected ones share a single question, and a No leaves
    // out just those two. The order is again from the last row up.
    void blockAsksOnceForConnectedClients_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("Yes") << true
                             << QStringList{"block:gone2", "block:on2", "block:gone", "block:on"};
        QTest::newRow("No: only those not connected")
            << false << QStringList{"block:gone2", "block:gone"};
    }
    void blockAsksOnceForConnectedClients() {
        QFETCH(bool, answer);
        QFETCH(QStringList, commands);
        model->AddOrUpdateClient(Client("on", true));
        model->AddOrUpdateClient(Client("gone", false));
        model->AddOrUpdateClient(Client("blocked", false, true));
        model->AddOrUpdateClient(Client("on2", true));
        model->AddOrUpdateClient(Client("gone2", false));
        prompts.answer = answer;
        QCOMPARE(BlockCommands(*model, {0, 1, 2, 3, 4}, prompts), commands);
        QCOMPARE(prompts.asked.size(), 1);
        // Of rows 4, 2 and 0 only row 2 is blocked, and its ID happens to be "blocked"; ";0" is
        // the part that unblocks. Rows 4 and 0 are missing even after a Yes above, so
        // BlockCommands leaves the flags in the model alone.
        QCOMPARE(UnblockCommands(*model, {4, 2, 0}), QStringList{"block:blocked;0"});
    }

    // A lost connection clears the list while a question is open; the answer then acts on
    // nothing that is gone.
    void listClearedWhileAsking_data() {
        using Run = CommandRun;
        QTest::addColumn<Run>("run");
        QTest::addColumn<QStringList>("commands");
        // Row 1 is the editor b. After the Yes that row no longer exists, so the index must be
        // checked again before it is used, and no command results.
        QTest::newRow("withdrawing the editor's right") << Run([](auto& m, auto& p) {
            return CheckBoxCommands(m, 1, ClientListModel::kWriteColumn, false, p);
        }) << QStringList{};
        // The loop starts at c, which needs no question, so its command is already made when the
        // question about b clears the list. Neither b nor a follows.
        QTest::newRow("apply to all")
            << Run([](auto& m, auto& p) { return ApplyWriteToAll(m, false, p); })
            << QStringList{"removewrite:c"};
        // Block commands need only the IDs, and these are taken before the question, so all three
        // are still sent although the rows are gone.
        QTest::newRow("block") << Run([](auto& m, auto& p) {
            return BlockCommands(m, {0, 1, 2}, p);
        }) << QStringList{"block:c", "block:b", "block:a"};
    }
    void listClearedWhileAsking() {
        QFETCH(CommandRun, run);
        QFETCH(QStringList, commands);
        for (const char* id : {"a", "b", "c"}) model->AddOrUpdateClient(Client(id));
        model->SetEditingBy("b");
        prompts.answer = true;
        // Clears the list from inside the question, at the moment when the routine under test
        // still holds row numbers from before.
        prompts.whileAsked = [this] { model->ClearClients(); };
        QCOMPARE(run(*model, prompts), commands);
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(model->rowCount(), 0);
    }

    // One fitting row in the selection is enough for each action, so a mixed selection allows
    // both, and an empty one neither.
    void blockAndUnblockFollowTheSelection_data() {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("canBlock");
        QTest::addColumn<bool>("canUnblock");
        QTest::newRow("none") << QList<int>{} << false << false;
        QTest::newRow("unblocked") << QList<int>{0} << true << false;
        QTest::newRow("blocked") << QList<int>{1} << false << true;
        QTest::newRow("both") << QList<int>{0, 1} << true << true;
    }
    void blockAndUnblockFollowTheSelection() {
        QFETCH(QList<int>, rows);
        QFETCH(bool, canBlock);
        QFETCH(bool, canUnblock);
        model->AddOrUpdateClient(Client("a"));
        model->AddOrUpdateClient(Client("b", false, true));
        QCOMPARE(CanBlock(*model, rows), canBlock);
        QCOMPARE(CanUnblock(*model, rows), canUnblock);
    }

    // Clearing has to empty the lookup by ID together with the rows. Otherwise RowOfId would
    // return a row that no longer exists, and announcing "A" again would be taken for an update of
    // "a" and return 0 instead of 1.
    void clearingEmptiesTheList() {
        model->AddOrUpdateClient(Client("a"));
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        model->ClearClients();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->RowOfId("a"), -1);
        QCOMPARE(model->AddOrUpdateClient(Client("A")), 1);
    }
};

// Starts without a GUI application, so nothing tested here may need windows, fonts or pixmaps. The
// moc file is included because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(ClientListModelTest)
#include "ClientListModelTest.moc"
