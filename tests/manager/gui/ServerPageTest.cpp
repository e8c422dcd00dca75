// SPDX-License-Identifier: GPL-3.0-or-later
// The Server page: the location rule on leaving, Enter and Connect, the port fields and their
// warning, the password dialog's outcome and the proxy group.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "manager/core/TextIds.h"
#include "manager/gui/PasswordDialog.h"
#include "manager/gui/ServerPage.h"
#include "manager/gui/StdSpinEdit.h"
#include "tests/manager/gui/PageFixture.h"

using namespace vnt::manager;
using namespace vnt::manager::test;

namespace {

// Runs the action on the password dialog once it is shown modally.
void WhenDialogShown(std::function<void(PasswordDialog&)> action) {
    // Call this before the click that opens the dialog, because that click blocks until the dialog
    // closes. The zero timer fires inside the dialog's event loop. The action is captured by copy,
    // since this function has returned by then, and it has to close the dialog or the click never
    // comes back. A missing dialog is recorded as a failure, but the test itself goes on.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<PasswordDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        action(*dialog);
    });
}

}  // namespace

// Operates a ServerPage through its child widgets, with fake transports and prompts in place of a
// server and message boxes. Port edits end up in the edited settings of the state, the password
// dialog's outcome in curPass and curPassMode, and the proxy fields in the ProxySettings object
// the page was given. Several rules, such as the location check and the low port warning, act when
// a field is left, so those tests set a text or number and then call Leave. Tests that use the
// port fields or the password button as a user would call SetConnected(true) first, since that
// group is disabled without a connection.
class ServerPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PageFixture> fixture;
    // The page works on this very object and changes it in place, so it is declared before the
    // page and outlives it.
    ProxySettings proxy;
    std::unique_ptr<ServerPage> page;

    QLineEdit& Location() { return Find<QLineEdit>(*page, "ServerEdit"); }
    StdSpinEdit& Port(const char* name) { return Find<StdSpinEdit>(*page, name); }

  private slots:
    void init() {
        fixture = std::make_unique<PageFixture>();
        // A plain member keeps its values from one test to the next, so it is reset before the new
        // page is built on it.
        proxy = ProxySettings{};
        page = std::make_unique<ServerPage>(fixture->session, fixture->prompts, fixture->language,
                                            proxy);
    }
    void cleanup() {
        page.reset();
        fixture.reset();
    }

    void leavingTheLocationKeepsOnlyLocations_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("IPv4 address") << "192.168.0.5"
                                      << "192.168.0.5";
        QTest::newRow("user and host") << "admin@srv-01"
                                       << "admin@srv-01";
        QTest::newRow("qualified name") << "srv-01.office.lan"
                                        << "srv-01.office.lan";
        QTest::newRow("this computer") << "."
                                       << ".";
        // With the C++ escapes resolved, the typed text is srv-01 behind two backslashes, as in a
        // Windows network path. The backslashes go and the name stays.
        QTest::newRow("backslashes stripped") << "\\\\srv-01"
                                              << "srv-01";
        // A text that is no location is not repaired but replaced as a whole by ".", which stands
        // for this computer.
        QTest::newRow("space and mark") << "bad host!"
                                        << ".";
        // An ssh command line would read a word with a leading hyphen as an option and not as a
        // host, so it does not pass as a location.
        QTest::newRow("ssh option") << "-oProxyCommand=x"
                                    << ".";
        QTest::newRow("empty") << ""
                               << ".";
    }
    void leavingTheLocationKeepsOnlyLocations() {
        QFETCH(QString, typed);
        Location().setText(typed);
        Leave(Location());
        QTEST(Location().text(), "kept");
        QTEST(page->ServerLocationText(), "kept");
    }

    void leavingForAnotherLocationStopsTheReconnection() {
        fixture->Connected(".");
        // Losing an established connection starts the reconnection, which the next line confirms
        // before the location is changed.
        fixture->transports.Last()->Fail(vnt::AdminFailure::ConnectionLost, "gone");
        QVERIFY(fixture->connection.IsReconnecting());
        QSignalSpy edited(page.get(), &ServerPage::edited);
        Location().setText("srv-01");
        Leave(Location());
        QVERIFY(!fixture->connection.IsReconnecting());
        // The old server is forgotten as well, so the state does not go on naming a server the
        // field no longer shows.
        QVERIFY(fixture->State().curServer.isEmpty());
        // The page may announce more than one change here, so at least one is asked for.
        QVERIFY(edited.count() >= 1);
    }

    void leavingTheSameLocationKeepsTheConnection() {
        fixture->Connected(".");
        page->SetServerLocationText(".");
        // The location equals the connected server, so leaving the field changes nothing and the
        // connection survives.
        Leave(Location());
        QVERIFY(fixture->connection.IsConnected());
        QCOMPARE(fixture->State().curServer, QString("."));
    }

    void enterConnectsToTheTypedLocation() {
        fixture->Connected(".");
        Location().setText("srv-01");
        QTest::keyClick(&Location(), Qt::Key_Return);
        // Fetched after the new transport was added to the list, so the reference is not
        // invalidated by its growth. The old transport may be closed or already deleted, and the
        // QPointer is null in the second case. Either one means the old connection has ended.
        const QPointer<FakeTransport>& old = fixture->transports.made.first();
        QVERIFY(old.isNull() || old->closed);
        QCOMPARE(fixture->transports.servers.last(), QString("srv-01"));
        QVERIFY(!fixture->connection.IsConnected());  // until the server answers
    }

    void connectReportsAFailure() {
        // The field is not left before the click, so the text has not been replaced by "." yet.
        // Connect has to check it itself, report the error and create no transport.
        Location().setText("bad host!");
        Find<QPushButton>(*page, "ReconBtn").click();
        QCOMPARE(fixture->prompts.shown.size(), 1);
        QCOMPARE(fixture->prompts.shown[0].caption, TextId::ConnectionErrorCaption);
        QVERIFY(fixture->transports.servers.isEmpty());
    }

    void autosearchIsOnlyAnnounced() {
        QSignalSpy requested(page.get(), &ServerPage::autoSearchRequested);
        Find<QPushButton>(*page, "AutoSearchBtn").click();
        QCOMPARE(requested.count(), 1);
        // The page emits the signal and leaves the search to whoever receives it, so no connection
        // may have been started.
        QVERIFY(fixture->transports.servers.isEmpty());
    }

    void portEditsLandInTheEditedSettings() {
        page->SetConnected(true);
        QSignalSpy edited(page.get(), &ServerPage::edited);
        // Qt gives this name to the line edit inside a spin box. Selecting its text makes the
        // typed digits replace the old number instead of being added to it.
        Find<QLineEdit>(Port("PortEdit"), "qt_spinbox_lineedit").selectAll();
        QTest::keyClicks(&Port("PortEdit"), "2048");
        QTest::keyClick(&Port("UDPPortEdit"), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(fixture->State().edited.tcpPort, 2048);
        QCOMPARE(fixture->State().edited.udpPort, 1035);
        // Typing 2048 passes through shorter numbers that may be announced too, so the count has
        // just a lower limit.
        QVERIFY(edited.count() >= 2);
    }

    void tabGoesDownThePage() {
        page->SetConnected(true);
        QStringList order;
        QWidget* widget = &Location();
        // The focus chain is a ring, so the walk ends when it comes back to the location field.
        // Widgets without a name, or with Qt's own "qt_" names such as the inner edits of the spin
        // boxes, are left out.
        do {
            if ((widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().isEmpty() &&
                !widget->objectName().startsWith("qt_"))
                order << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != &Location());
        const QStringList expected = {"ServerEdit",  "ReconBtn", "AutoSearchBtn", "PortEdit",
                                      "UDPPortEdit", "PassBtn",  "IEProxyRadio"};
        // The first seven names are compared. The proxy fields after them may come in another
        // order without failing the test.
        QCOMPARE(order.mid(0, expected.size()), expected);
    }

    void portFieldsTakeOnlyPortNumbers_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("port");
        QTest::newRow("TCP 65535") << "PortEdit"
                                   << "65535" << 65535;
        // Numbers outside the range end at its nearest limit: 65536 and 99999 become 65535, and 0
        // becomes 1.
        QTest::newRow("TCP 65536") << "PortEdit"
                                   << "65536" << 65535;
        QTest::newRow("TCP 99999") << "PortEdit"
                                   << "99999" << 65535;
        QTest::newRow("UDP 65536") << "UDPPortEdit"
                                   << "65536" << 65535;
        QTest::newRow("TCP 0") << "PortEdit"
                               << "0" << 1;
    }
    void portFieldsTakeOnlyPortNumbers() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, port);
        page->SetConnected(true);
        StdSpinEdit& edit = Port(field.toLatin1().constData());
        Find<QLineEdit>(edit, "qt_spinbox_lineedit").selectAll();
        QTest::keyClicks(&edit, typed);
        // Leaving the field finishes the input, so the comparison sees the corrected number and
        // not a half-typed one.
        Leave(edit);
        QCOMPARE(edit.Position(), port);
        const EditedSettings& edited = fixture->State().edited;
        // The setting has to hold the same corrected number as the field: for a typed 99999 both
        // are 65535.
        QCOMPARE(field == "PortEdit" ? edited.tcpPort : edited.udpPort, port);
    }

    void aLowTcpPortWarnsOnLeaving_data() {
        QTest::addColumn<int>("tcpPort");
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("warnings");
        QTest::newRow("80, TCP field left") << 80 << "PortEdit" << 1;
        // 1024 is the highest port that warns, and 1025 the first that does not.
        QTest::newRow("1024, TCP field left") << 1024 << "PortEdit" << 1;
        QTest::newRow("1025, TCP field left") << 1025 << "PortEdit" << 0;
        // The TCP port is low here as well, but the warning belongs to leaving the TCP field, so
        // leaving the UDP field stays silent.
        QTest::newRow("80, UDP field left") << 80 << "UDPPortEdit" << 0;
    }
    void aLowTcpPortWarnsOnLeaving() {
        QFETCH(int, tcpPort);
        QFETCH(QString, left);
        QFETCH(int, warnings);
        Port("PortEdit").SetPosition(tcpPort);
        Leave(Port(left.toLatin1().constData()));
        QCOMPARE(fixture->prompts.shown.size(), warnings);
        for (const FakePrompts::Shown& shown : fixture->prompts.shown) {
            QCOMPARE(shown.caption, TextId::NoticeCaption);
            QCOMPARE(shown.text, TextId::PortBelow1025);
        }
        QCOMPARE(Port("PortEdit").Position(), tcpPort);  // a warning only
    }

    void showingTheEditedSettingsAnnouncesNoEdit() {
        fixture->State().edited.tcpPort = 4000;
        fixture->State().edited.udpPort = 4001;
        // Created after the state was changed and before the page is filled. Neither
        // ShowEditedSettings nor SetServerLocationText may count as an edit by the user.
        QSignalSpy edited(page.get(), &ServerPage::edited);
        page->ShowEditedSettings();
        page->SetServerLocationText("srv-02");
        QCOMPARE(Port("PortEdit").Position(), 4000);
        QCOMPARE(Port("UDPPortEdit").Position(), 4001);
        QCOMPARE(page->ServerLocationText(), QString("srv-02"));
        QCOMPARE(edited.count(), 0);
    }

    void theNetworkGroupWorksOnlyWhileConnected() {
        // Each state is set explicitly, so the test does not rely on how a new page starts.
        page->SetConnected(false);
        QVERIFY(!Port("PortEdit").isEnabled());
        QVERIFY(!Find<QPushButton>(*page, "PassBtn").isEnabled());
        page->SetConnected(true);
        QVERIFY(Port("UDPPortEdit").isEnabled());
        QVERIFY(Find<QPushButton>(*page, "PassBtn").isEnabled());
    }

    void thePasswordDialogSetsPasswordAndMode_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("modeBefore");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<bool>("typedByUser");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("passwordAfter");
        QTest::addColumn<int>("modeAfter");
        QTest::addColumn<int>("notices");
        QTest::newRow("new password typed by users") << "" << 0 << ""
                                                     << "abc" << true << true << "abc" << 1 << 0;
        // Said once the server has it, after Update (ManagerIntegrationTest), not here.
        QTest::newRow("password removed") << "pw" << 2 << "pw"
                                          << "" << false << true << "" << 2 << 0;
        // The same input as in the row above, but rejected: the password stays "pw" instead of
        // becoming empty.
        QTest::newRow("cancelled") << "pw" << 2 << "pw"
                                   << "" << false << false << "pw" << 2 << 0;
    }
    void thePasswordDialogSetsPasswordAndMode() {
        QFETCH(QString, password);
        QFETCH(int, modeBefore);
        QFETCH(QString, current);
        QFETCH(QString, newPassword);
        QFETCH(bool, typedByUser);
        QFETCH(bool, accept);
        // The stored password and mode are placed in the state before the button is clicked,
        // because the dialog's result is applied to them.
        fixture->State().curPass = password;
        fixture->State().curPassMode = modeBefore;
        page->SetConnected(true);
        int translated = 0;
        // Counts the calls: the page has to pass the dialog through the translator once for each
        // opening.
        page->SetDialogTranslator([&translated](QWidget&) { ++translated; });
        // Queued before the click on PassBtn, which returns after accept() or reject(). setText()
        // also works on a disabled field, so a row without a stored password needs no special
        // case.
        WhenDialogShown([&](PasswordDialog& dialog) {
            Find<QLineEdit>(dialog, "CurPassEdit").setText(current);
            Find<QLineEdit>(dialog, "NewPassEdit").setText(newPassword);
            Find<QLineEdit>(dialog, "ConfirmEdit").setText(newPassword);
            Find<QCheckBox>(dialog, "ManualPassCheck").setChecked(typedByUser);
            accept ? dialog.accept() : dialog.reject();
        });
        Find<QPushButton>(*page, "PassBtn").click();
        QCOMPARE(translated, 1);
        QTEST(fixture->State().curPass, "passwordAfter");
        QTEST(fixture->State().curPassMode, "modeAfter");
        QTEST(int(fixture->prompts.shown.size()), "notices");
        if (!fixture->prompts.shown.isEmpty())
            QCOMPARE(fixture->prompts.shown[0].text, TextId::PasswordRemoved);
    }

    void theSystemProxyReplacesTheFieldsAndLocksThem() {
        // On platforms where Qt takes the system proxy from the environment, this variable
        // supplies it. It is set before ShowProxy, which has to find proxy.example and port 3128.
        qputenv("http_proxy", "http://proxy.example:3128/");
        proxy = ProxySettings{0, "typed", 8080, "user", "secret"};  // a stored "no proxy"
        page->ShowProxy();
        QVERIFY(Find<QRadioButton>(*page, "IEProxyRadio").isChecked());
        // Showing the page turns the stored mode 0 into the system proxy, in the settings as well
        // as in the radio button.
        QCOMPARE(proxy.mode, int(ProxyMode::System));
        QCOMPARE(Find<QLineEdit>(*page, "ProxyServEdit").text(), QString("proxy.example"));
        QCOMPARE(Find<StdSpinEdit>(*page, "ProxyPortEdit").Position(), 3128);
        // The stored "user" is not kept beside the system's server, since the address in the
        // variable names no user.
        QVERIFY(Find<QLineEdit>(*page, "UsrEdit").text().isEmpty());
        QVERIFY(!Find<QLineEdit>(*page, "ProxyServEdit").isEnabled());

        Find<QRadioButton>(*page, "ManualProxyRadio").click();
        QCOMPARE(proxy.mode, int(ProxyMode::Manual));
        QVERIFY(Find<QLineEdit>(*page, "ProxyServEdit").isEnabled());
        // Switching to manual unlocks the fields and leaves the system's values as a starting
        // point. The stored "typed" does not come back.
        QCOMPARE(Find<QLineEdit>(*page, "ProxyServEdit").text(), QString("proxy.example"));
        Find<QLineEdit>(*page, "UsrEdit").setText("anna");
        Find<QLineEdit>(*page, "PassEdit").setText("pw");
        // Each text change reaches the settings at once, without the field being left. The server
        // name shown in the field has been taken over with it.
        QCOMPARE(proxy.user, QString("anna"));
        QCOMPARE(proxy.password, QString("pw"));
        QCOMPARE(proxy.server, QString("proxy.example"));
        // The environment belongs to the whole process, so the variable is removed before the next
        // test runs.
        qunsetenv("http_proxy");
    }

    void aManualProxyIsShownAsStored() {
        // The stored mode 1 is the manual one, so this server is shown as it is and not replaced
        // by the system's.
        proxy = ProxySettings{1, "cache.lan", 8080, "bob", "pw"};
        page->ShowProxy();
        QVERIFY(Find<QRadioButton>(*page, "ManualProxyRadio").isChecked());
        QCOMPARE(Find<QLineEdit>(*page, "ProxyServEdit").text(), QString("cache.lan"));
        QCOMPARE(Find<StdSpinEdit>(*page, "ProxyPortEdit").Position(), 8080);
        QCOMPARE(Find<QLineEdit>(*page, "PassEdit").echoMode(), QLineEdit::Password);
        // Filling the fields must not write anything different back into the settings, so server
        // and mode are compared again after showing.
        QCOMPARE(proxy.server, QString("cache.lan"));
        QCOMPARE(proxy.mode, int(ProxyMode::Manual));
    }
};

QTEST_MAIN(ServerPageTest)
#include "ServerPageTest.moc"
