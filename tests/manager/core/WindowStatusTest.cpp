// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the window's UpdateControls: status lines, enabled buttons, hint line.
#include <QtTest>

#include "manager/core/WindowStatus.h"

using namespace vnt;
using namespace vnt::manager;
using Tone = StatusLine::Tone;

// Checks the functions that turn a ManagerState and a WindowReadings into the texts, tones and
// enabled flags of the window. Most tests are tables: a _data function fills the rows, and the
// function of the same name runs once per row and fetches the columns by name and type. The
// metatype declarations let tones, status lines and edit functions be such columns. The helpers
// below build a plausible state, which a test then changes in the few places its rule looks at.
// ComputeWindowView, tested last, combines the single rules and also updates the state passed to
// it.
Q_DECLARE_METATYPE(vnt::manager::StatusLine::Tone)
Q_DECLARE_METATYPE(vnt::manager::StatusLine)
Q_DECLARE_METATYPE(std::function<void(vnt::manager::ManagerState&)>)

namespace {

// Every text is its number, so a line shows which texts it is made of.
QString NumberText(int number) {
    // Handed to the functions under test as their text lookup, so no language module is needed and
    // the expected values hold in any language.
    return QString::number(number);
}

// Fills version and address even for an empty server name. Whether the window counts as connected
// comes from WindowReadings or a separate argument, so a test must set that flag to match.
ManagerState Connected(const QString& server) {
    ManagerState state;
    state.curServer = server;
    state.servVer = "8.1.0";
    state.serverIP = "10.0.0.1";
    return state;
}

// The name officepc is what "." turns into in the connection line, and what a typed "OfficePC" is
// matched against for the Browse button.
WindowReadings Readings(bool connected) {
    WindowReadings readings;
    readings.connected = connected;
    readings.localComputerName = "officepc";
    readings.serverText = ".";
    return readings;
}

// The address comes first, then the id. Both are strings, so the compiler does not notice when
// they are swapped.
ClientRecord Client(const std::string& ip, const std::string& id) {
    ClientRecord client;
    client.IP = ip;
    client.ID = id;
    return client;
}

// A state whose edited settings all equal what the server reported.
ManagerState Unchanged() {
    ManagerState state = Connected(".");
    // The location has a different field name on each side and is set to the same path here. The
    // other settings rely on the defaults of both sides being equal, which the row "nothing
    // edited" confirms.
    state.edited.location = state.oldSettings.phLocation = "/srv/Vantor/phrases.vtp";
    return state;
}

}  // namespace

class WindowStatusTest : public QObject {
    Q_OBJECT

  private slots:
    void connectionLineNamesTheServer_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("curServer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<Tone>("tone");
        // Connected() has filled in version and address for this row too, yet text 610 stands
        // alone.
        QTest::newRow("not connected") << false << ""
                                       << "610" << Tone::Bad;
        // The line is text 609, the version with a "v" before it, text 631, the server and its
        // address in brackets. The server "." is shown as the local computer name.
        QTest::newRow("this computer by name")
            << true << "."
            << "609 v8.1.0 631 officepc [10.0.0.1]" << Tone::Good;
        QTest::newRow("remote") << true << "admin@ws3"
                                << "609 v8.1.0 631 admin@ws3 [10.0.0.1]" << Tone::Good;
    }
    void connectionLineNamesTheServer() {
        QFETCH(bool, connected);
        QFETCH(QString, curServer);
        const StatusLine line =
            ConnectionStatus(Connected(curServer), Readings(connected), NumberText);
        QFETCH(QString, expected);
        QCOMPARE(line.text, expected);
        QFETCH(Tone, tone);
        QCOMPARE(line.tone, tone);
    }

    void tcpAndClientCountLines_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("tcpOk");
        QTest::addColumn<StatusLine>("tcp");
        QTest::addColumn<StatusLine>("count");
        // The port is marked as bound and the state counts 3 clients, but without a connection
        // neither shows: both lines become text 630 in the neutral tone.
        QTest::newRow("not connected") << false << true << StatusLine{"630", Tone::Neutral}
                                       << StatusLine{"630", Tone::Neutral};
        QTest::newRow("port bound")
            << true << true << StatusLine{"637 1030", Tone::Good} << StatusLine{"3", Tone::Good};
        // A port that is not bound turns the TCP line bad and leaves the client count as it was,
        // because the two lines are judged separately.
        QTest::newRow("port not bound")
            << true << false << StatusLine{"632 1030", Tone::Bad} << StatusLine{"3", Tone::Good};
    }
    void tcpAndClientCountLines() {
        QFETCH(bool, connected);
        ManagerState state = Connected(".");
        QFETCH(bool, tcpOk);
        state.tcpOk = tcpOk;
        state.oldSettings.tcpPort = 1030;
        state.edited.tcpPort = 1031;  // the line shows the port the server uses, not the edited
        state.clCount = 3;
        QFETCH(StatusLine, tcp);
        QCOMPARE(TcpStatus(state, connected, NumberText), tcp);
        QFETCH(StatusLine, count);
        QCOMPARE(ClientCountStatus(state, connected, NumberText), count);
    }

    // The rows fix an order of precedence: a missing connection comes first, then read-only, then
    // somebody editing, and "available" is what remains.
    void fileStatusLine_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("editingBy");
        QTest::addColumn<QString>("expected");
        QTest::newRow("edited by ws7") << true << false << "ws7"
                                       << "608 ws7 (10.0.0.7)";
        QTest::newRow("read-only wins over the editor") << true << true << "ws7"
                                                        << "606";
        QTest::newRow("available") << true << false << ""
                                   << "607";
        // The editor is still filled in here, so text 630 shows that the connection is looked at
        // before the editor.
        QTest::newRow("not connected") << false << false << "ws7"
                                       << "630";
    }
    void fileStatusLine() {
        ManagerState state = Connected(".");
        QFETCH(bool, readOnly);
        state.isReadOnly = readOnly;
        QFETCH(bool, connected);
        WindowReadings readings = Readings(connected);
        QFETCH(QString, editingBy);
        readings.editingBy = editingBy;
        // Set in the row without an editor as well, so text 607 there shows that an empty
        // editingBy decides and not a missing address.
        readings.editorAddress = "10.0.0.7";
        QFETCH(QString, expected);
        QCOMPARE(FileStatus(state, readings, NumberText).text, expected);
    }

    void editorAddressIsTheLastRowWithThatId() {
        const std::vector<ClientRecord> clients = {
            Client("10.0.0.5", "ws7"), Client("10.0.0.6", "ws8"), Client("10.0.0.7", "ws7")};
        QCOMPARE(EditorAddress(clients, "ws7"), QString("10.0.0.7"));
        // An id without a row and an empty id both give an empty string, not an error.
        QCOMPARE(EditorAddress(clients, "ws9"), QString());
        QCOMPARE(EditorAddress(clients, ""), QString());
    }

    // Connect is enabled when the typed server differs from the current one. Browse needs this
    // computer as the server: while connected the current server counts, otherwise the typed text.
    void connectAndBrowseEnabling_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("curServer");
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<bool>("browse");
        // Names are compared without regard to case, so WS3 is the server already connected and
        // there is nothing to connect to.
        QTest::newRow("same server in other case") << true << "ws3"
                                                   << "WS3" << false << false;
        // In the C++ literal each backslash is doubled, so the typed text is \\ws3; without its
        // backslashes it equals the current server.
        QTest::newRow("backslashes stripped") << true << "ws3"
                                              << "\\\\ws3" << false << false;
        QTest::newRow("another server typed") << true << "ws3"
                                              << "ws4" << true << false;
        // Browse stays enabled although a remote name is typed, because the connection still goes
        // to this computer.
        QTest::newRow("connected here, remote typed") << true << "."
                                                      << "ws4" << true << true;
        QTest::newRow("not connected, dot") << false << ""
                                            << "." << true << true;
        // The own computer name counts like the dot, again in any case: OfficePC matches officepc.
        QTest::newRow("not connected, own name") << false << ""
                                                 << "OfficePC" << true << true;
        QTest::newRow("not connected, remote") << false << ""
                                               << "ws4" << true << false;
    }
    void connectAndBrowseEnabling() {
        QFETCH(QString, curServer);
        const ManagerState state = Connected(curServer);
        QFETCH(bool, connected);
        WindowReadings readings = Readings(connected);
        QFETCH(QString, serverText);
        readings.serverText = serverText;
        QFETCH(bool, connect);
        // Takes no connected flag: the rows without a connection have an empty current server,
        // from which the typed name differs.
        QCOMPARE(ConnectEnabled(state, readings.serverText), connect);
        QFETCH(bool, browse);
        QCOMPARE(BrowseEnabled(state, readings), browse);
    }

    // Each row carries a function that edits an otherwise unchanged state, so a row shows which
    // setting must be part of the comparison. A new setting needs a row of its own here.
    void updateFollowsTheDifferenceToOldSettings_data() {
        QTest::addColumn<std::function<void(ManagerState&)>>("edit");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("enabled");
        using Edit = std::function<void(ManagerState&)>;
        // A lambda has a type of its own. Converting it to Edit gives the value exactly the type
        // the column was declared with, which QtTest insists on.
        QTest::newRow("nothing edited") << Edit([](ManagerState&) {}) << true << false;
        QTest::newRow("location") << Edit([](ManagerState& s) { s.edited.location += "x"; }) << true
                                  << true;
        // The new values in this and the following rows must differ from the defaults in
        // oldSettings. If a default became 4, for example, the backup count row would no longer be
        // a change.
        QTest::newRow("file mode")
            << Edit([](ManagerState& s) { s.edited.fileMode = 1; }) << true << true;
        QTest::newRow("start only")
            << Edit([](ManagerState& s) { s.edited.fileUpdateStart = true; }) << true << true;
        QTest::newRow("backup count")
            << Edit([](ManagerState& s) { s.edited.backupCount = 4; }) << true << true;
        QTest::newRow("tcp port") << Edit([](ManagerState& s) { s.edited.tcpPort = 1030; }) << true
                                  << true;
        QTest::newRow("udp port") << Edit([](ManagerState& s) { s.edited.udpPort = 1037; }) << true
                                  << true;
        QTest::newRow("password") << Edit([](ManagerState& s) { s.curPass = "secret"; }) << true
                                  << true;
        QTest::newRow("password mode")
            << Edit([](ManagerState& s) { s.curPassMode = 2; }) << true << true;
        QTest::newRow("statistics")
            << Edit([](ManagerState& s) { s.doStats = false; }) << true << true;
        // The button follows the values and not the fact that something was edited: the count goes
        // to 4 and back to the old one, and the update is disabled again.
        QTest::newRow("edited back to the old value") << Edit([](ManagerState& s) {
            s.edited.backupCount = 4;
            s.edited.backupCount = s.oldSettings.BackupCount;
        }) << true << false;
        // The same port change enables the button in the row "udp port"; here the missing
        // connection outweighs it.
        QTest::newRow("changed but not connected")
            << Edit([](ManagerState& s) { s.edited.udpPort = 1037; }) << false << false;
    }
    void updateFollowsTheDifferenceToOldSettings() {
        QFETCH(std::function<void(ManagerState&)>, edit);
        ManagerState state = Unchanged();
        edit(state);
        QFETCH(bool, connected);
        QFETCH(bool, enabled);
        QCOMPARE(UpdateEnabled(state, connected), enabled);
    }

    // Status 1 stands for changes pending and 2 for applied. The expected line also depends on the
    // start being finished and, for status 1, on the update button.
    void hintLineStates_data() {
        QTest::addColumn<bool>("startFinished");
        QTest::addColumn<int>("hintStatus");
        QTest::addColumn<bool>("updateEnabled");
        QTest::addColumn<StatusLine>("expected");
        // Status 2 would give text 612, but until the start is finished the line stays empty.
        QTest::newRow("before the initial replies") << false << 2 << true << StatusLine{};
        QTest::newRow("nothing to say") << true << 0 << true << StatusLine{};
        QTest::newRow("changes pending") << true << 1 << true << StatusLine{"611", Tone::Bad};
        // Pending changes are announced only while the update button is enabled, so the hint
        // disappears when an edit is taken back.
        QTest::newRow("pending but nothing changed") << true << 1 << false << StatusLine{};
        QTest::newRow("applied") << true << 2 << false << StatusLine{"612", Tone::Good};
    }
    void hintLineStates() {
        ManagerState state = Unchanged();
        QFETCH(bool, startFinished);
        state.isStartFinished = startFinished;
        QFETCH(int, hintStatus);
        state.hintStatus = hintStatus;
        QFETCH(bool, updateEnabled);
        QFETCH(StatusLine, expected);
        QCOMPARE(HintLine(state, updateEnabled, NumberText), expected);
    }

    void anEnabledUpdateMarksChangesPending() {
        ManagerState state = Unchanged();
        state.isStartFinished = true;
        state.hintStatus = kHintApplied;
        WindowView view = ComputeWindowView(state, Readings(true), NumberText);
        QVERIFY(!view.updateEnabled);
        // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
        // separator between macro arguments.
        QCOMPARE(view.hint, (StatusLine{"612", Tone::Good}));

        state.edited.udpPort = 1037;
        // This call also writes to the state: because the update is enabled, hintStatus moves from
        // applied to pending. That happens before the hint is made, so the same view already shows
        // text 611.
        view = ComputeWindowView(state, Readings(true), NumberText);
        QVERIFY(view.updateEnabled);
        // QCOMPARE wants the same type on both sides, hence the conversion of the constant to int.
        QCOMPARE(state.hintStatus, int(kHintChangesPending));
        QCOMPARE(view.hint, (StatusLine{"611", Tone::Bad}));
    }

    // The apply buttons need at least one client. The totals need two clients and statistics
    // switched on. The password button shows text 117 without a password and 118 with one.
    void viewOfASmallOffice_data() {
        QTest::addColumn<int>("clients");
        QTest::addColumn<bool>("doStats");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("applyButtons");
        QTest::addColumn<bool>("totals");
        QTest::addColumn<QString>("passwordButton");
        QTest::newRow("no clients") << 0 << true << "" << false << false << "117";
        QTest::newRow("one client") << 1 << true << "pw" << true << false << "118";
        QTest::newRow("two clients") << 2 << true << "" << true << true << "117";
        QTest::newRow("two, no statistics") << 2 << false << "" << true << false << "117";
    }
    void viewOfASmallOffice() {
        ManagerState state = Unchanged();
        QFETCH(int, clients);
        state.clCount = clients;
        QFETCH(bool, doStats);
        // Setting the old value along with the current one keeps this from counting as a pending
        // change; the password below is treated the same way.
        state.doStats = state.oldSettings.doStats = doStats;
        QFETCH(QString, password);
        state.curPass = state.oldSettings.Password = password;
        const WindowView view = ComputeWindowView(state, Readings(true), NumberText);
        QFETCH(bool, applyButtons);
        QCOMPARE(view.applyButtonsEnabled, applyButtons);
        QFETCH(bool, totals);
        QCOMPARE(view.totalsVisible, totals);
        QFETCH(QString, passwordButton);
        QCOMPARE(view.passwordButtonText, passwordButton);
        QCOMPARE(view.clientCount.text, QString::number(state.clCount));
    }
};

// No widget is created here, so the tests run without a GUI application and need no display.
QTEST_GUILESS_MAIN(WindowStatusTest)
#include "WindowStatusTest.moc"
