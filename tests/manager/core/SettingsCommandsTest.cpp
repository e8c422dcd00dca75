// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of the Update button and of the state request: order, the conditional ones,
// "reloadsettings" only without a restart, "cllist" after one, and OldSettings kept in step.
#include <QtTest>
#include <algorithm>
#include <functional>
#include <vector>

#include "manager/core/SettingFields.h"
#include "manager/core/SettingsCommands.h"
#include "wire/SettingTable.h"

using namespace vnt::manager;
using Edit = std::function<void(ManagerState&)>;
// Lets a table row carry the function that edits the state. Like every use of this macro it
// belongs outside any namespace.
Q_DECLARE_METATYPE(Edit)

namespace {

const QString kVersion = "8.1.0";

// A state as the server reported it: every edited value equal to OldSettings.
ManagerState Reported() {
    // Each chained assignment writes one value to both sides, the reported and the edited one.
    // Fields not named here rely on their defaults being equal on both sides, which the "nothing
    // changed" row confirms.
    ManagerState state;
    state.oldSettings.phLocation = state.edited.location = "/srv/phrases.vtp";
    state.oldSettings.tcpPort = state.edited.tcpPort = 1026;
    state.oldSettings.udpPort = state.edited.udpPort = 1037;
    state.oldSettings.BackupCount = state.edited.backupCount = 10;
    state.oldSettings.Password = state.curPass = "pw";
    state.oldSettings.askPassowrd = state.curPassMode = 1;
    return state;
}

// Every setting the Update sends edited away from what the server reported.
ManagerState AllEdited() {
    // Has to touch every setting the Update sends. If a new one is added to the table but not
    // edited here, the table walk below fails for it, since no change is detected.
    ManagerState state = Reported();
    state.edited.location = "/srv/other.vtp";
    state.edited.fileMode = 2;
    state.edited.fileUpdateStart = true;
    state.edited.backupCount = 3;
    state.edited.tcpPort = 4000;
    state.edited.udpPort = 2000;
    state.curPass = "new";
    state.curPassMode = 2;
    state.doStats = false;
    return state;
}

// Collects pointers to the table's own entries, leaves out those never sent by an Update, and
// sorts them by updateOrder, which need not be the order they have in the table.
std::vector<const vnt::Setting*> UpdateRowsInOrder() {
    std::vector<const vnt::Setting*> rows;
    for (const vnt::Setting& setting : vnt::Settings())
        if (setting.update != vnt::UpdateRule::Never) rows.push_back(&setting);
    std::ranges::sort(rows, {}, &vnt::Setting::updateOrder);
    return rows;
}

// Builds the expected command with the table's own SetMessage, so the test follows the table if a
// setter changes.
QString SetCommandOf(const vnt::Setting& setting, const QString& value) {
    return QString::fromStdString(vnt::SetMessage(setting, value.toStdString()));
}

}  // namespace

// The tests need no server: they edit a ManagerState, call the functions that produce commands,
// and compare the returned texts and the state afterwards. SettingsChanged is the check before and
// after, as a sent setting must no longer count as changed. Some tests derive their expectations
// from the settings table, others write the commands out, so a wrong entry in the table cannot
// hide itself.
class SettingsCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    // Walks the table: each row the Update sends is detected as changed on its own, sent with
    // its setter in the table's order, and in step afterwards.
    void everyUpdateRowIsDetectedAndSentByTheTable() {
        const std::vector<const vnt::Setting*> rows = UpdateRowsInOrder();
        for (const vnt::Setting* setting : rows) {
            const SettingField* field = FieldOf(setting->id);
            QVERIFY2(field, setting->name.data());
            ManagerState state = AllEdited();
            // Marks every other row as already sent, which leaves exactly one difference. If
            // SettingsChanged overlooked this setting, nothing else could make it return true.
            for (const vnt::Setting* other : rows)
                if (other != setting) FieldOf(other->id)->sent(state);
            QVERIFY2(SettingsChanged(state), setting->name.data());
            // Taken before the sending, so the expected text comes from the value as the user
            // edited it.
            const QString command = SetCommandOf(*setting, field->edited(state));
            QVERIFY2(SendChangedSettings(state, kVersion).commands.contains(command),
                     setting->name.data());
            QVERIFY2(!SettingsChanged(state), setting->name.data());
        }
        // Settings that an Update never sends must not have a field either, so the two tables
        // agree in both directions.
        for (const vnt::Setting& setting : vnt::Settings())
            if (setting.update == vnt::UpdateRule::Never) QVERIFY(!FieldOf(setting.id));

        ManagerState state = AllEdited();
        QStringList expected;
        for (const vnt::Setting* setting : rows)
            expected << SetCommandOf(*setting, FieldOf(setting->id)->edited(state));
        // The state request follows the settings in the same list, so only the leading part is
        // compared.
        QCOMPARE(SendChangedSettings(state, kVersion).commands.mid(0, expected.size()), expected);
    }

    // Checks the number of commands and both ends of the list: the version check comes first, the
    // client list directly after it, and the last two stand at positions 21 and 22. The request
    // alone leaves the hint at changes pending.
    void theStateRequestIsTheInitialBatch() {
        ManagerState state;
        const QStringList commands = RequestServerState(state, kVersion);
        QCOMPARE(commands.size(), 23);
        QCOMPARE(commands.first(), QString("getcompatible:8.1.0"));
        QCOMPARE(commands.mid(1, 3), (QStringList{"cllist", "getfilemode", "getfile"}));
        QCOMPARE(commands.mid(21), (QStringList{"getconfigpath", "getdamagedlists"}));
        QCOMPARE(state.hintStatus, int(kHintChangesPending));
    }

    // Four commands are in every row, changed or not: file mode, update on start, statistics and
    // backup count. Password, password mode, file and the two ports are sent only when they
    // differ. A new TCP port restarts the server and leaves out "reloadsettings"; a new UDP port
    // does not restart it.
    void changedSettingsInTheirFixedOrder_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QStringList>("settings");  // the commands before the state request
        QTest::addColumn<bool>("restarts");
        QTest::addColumn<bool>("changed");  // the Update button is offered
        QTest::newRow("nothing changed")
            << Edit([](ManagerState&) {})
            << QStringList{"setfilemode:0", "setfileupdate:0", "setdostats:1", "setbackupcount:10",
                           "reloadsettings"}
            << false << false;
        QTest::newRow("udp port only")
            << Edit([](ManagerState& s) { s.edited.udpPort = 2000; })
            << QStringList{"setfilemode:0",   "setfileupdate:0",   "setdostats:1",
                           "setudpport:2000", "setbackupcount:10", "reloadsettings"}
            << false << true;
        QTest::newRow("tcp port restarts")
            << Edit([](ManagerState& s) { s.edited.tcpPort = 4000; })
            << QStringList{"setfilemode:0", "setfileupdate:0", "setdostats:1", "setport:4000",
                           "setbackupcount:10"}
            << true << true;
        QTest::newRow("everything") << Edit([](ManagerState& s) {
            s.curPass = "a;b";
            s.curPassMode = 2;
            s.edited.fileMode = 1;
            s.edited.location = "/other/file.vtp";
            s.edited.fileUpdateStart = true;
            s.doStats = false;
            s.edited.tcpPort = 4000;
            s.edited.udpPort = 2000;
            s.edited.backupCount = 3;
        }) << QStringList{"setpass:a;b",     "setpassmode:2",
                          "setfilemode:1",   "setfile:/other/file.vtp",
                          "setfileupdate:1", "setdostats:0",
                          "setport:4000",    "setudpport:2000",
                          "setbackupcount:3"}
                                    << true << true;
        // Clearing the password is a change like any other and sends "setpass:" with nothing after
        // the colon. The mode is not sent, as it was not edited.
        QTest::newRow("empty password")
            << Edit([](ManagerState& s) { s.curPass.clear(); })
            << QStringList{"setpass:",     "setfilemode:0",     "setfileupdate:0",
                           "setdostats:1", "setbackupcount:10", "reloadsettings"}
            << false << true;
    }
    void changedSettingsInTheirFixedOrder() {
        QFETCH(Edit, edit);
        QFETCH(QStringList, settings);
        QFETCH(bool, restarts);
        ManagerState state = Reported();
        edit(state);
        // Has to be read before the sending, which brings both sides into step and would make the
        // answer false.
        const bool changedBefore = SettingsChanged(state);
        SettingsChange change = SendChangedSettings(state, kVersion);

        // The expected state request is produced on a separate, fresh state, so building it does
        // not touch the one under test.
        ManagerState reference;
        QStringList expected = settings + RequestServerState(reference, kVersion);
        if (restarts) expected << "cllist";
        QCOMPARE(change.commands, expected);
        QCOMPARE(change.restarts, restarts);
        QTEST(changedBefore, "changed");
        QVERIFY(!SettingsChanged(state));  // OldSettings took every value sent
        // The state request on its own sets the hint to changes pending, but a complete Update has
        // to end with applied.
        QCOMPARE(state.hintStatus, int(kHintApplied));
    }

    // A fresh state has statistics on. "On while on" therefore sends nothing, and of two "off"
    // calls only the first yields a command.
    void setDoStatsSendsOnlyChanges_data() {
        QTest::addColumn<QList<bool>>("flags");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("off, off") << QList<bool>{false, false} << QStringList{"setdostats:0"};
        QTest::newRow("on while on") << QList<bool>{true} << QStringList{};
        QTest::newRow("off, on") << QList<bool>{false, true}
                                 << QStringList{"setdostats:0", "setdostats:1"};
    }
    // SetDoStats returns an empty optional when nothing changes, so only real commands are
    // collected. oldSettings has to match the last flag even if that call sent nothing.
    void setDoStatsSendsOnlyChanges() {
        QFETCH(QList<bool>, flags);
        ManagerState state;
        QStringList sent;
        for (bool flag : flags)
            if (std::optional<QString> command = SetDoStats(state, flag)) sent << *command;
        QTEST(sent, "commands");
        QCOMPARE(state.oldSettings.doStats, flags.last());
    }

    void backslashesAreRemoved() {
        QCOMPARE(StripBackslashes("\\\\server\\"), QString("server"));
        QCOMPARE(StripBackslashes("."), QString("."));
    }
};

QTEST_GUILESS_MAIN(SettingsCommandsTest)
#include "SettingsCommandsTest.moc"
