// SPDX-License-Identifier: GPL-3.0-or-later
// The Server Log, Debug and Online Updates pages: Refresh, Copy and Save of the server log, the
// debug trace shown as it grows, the check button's captions, and every page translated by the
// manager's own language module.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "manager/core/DebugTrace.h"
#include "manager/core/LanguageModule.h"
#include "manager/core/ManagerSession.h"
#include "manager/gui/DebugPage.h"
#include "manager/gui/ServerLogPage.h"
#include "manager/gui/UpdatesPage.h"
#include "manager/gui/WidgetTranslator.h"
#include "tests/manager/core/FakePrompts.h"
#include "tests/manager/core/FakeTransport.h"

using namespace vnt::manager;
using namespace vnt::manager::test;

namespace {

// Drives the three pages through their named controls, as a user would, and checks what reaches
// the screen, the clipboard, the disk and the server. Before each test, init() builds a server log
// page with three lines on a session connected to a fake transport; the other pages are made
// inside the tests that need them. The outside world is replaced at fixed points: the transport,
// the save dialog, the clock and the folder of the trace file. Language modules are loaded by
// number, so that captions can be compared in English, in German and without a module.
const int kEnglish = 9;
const int kGerman = 7;
const int kNoModule = 0;

// The manager's language module in the given language; kNoModule: none loaded.
std::unique_ptr<LanguageModule> LanguageIn(int languageNumber) {
    // An error from the module ends the whole run, so no test goes on with texts that failed to
    // load.
    auto language = std::make_unique<LanguageModule>(
        [](const QString& error) { qFatal("language module: %s", qPrintable(error)); });
    // Returned before a source is set, so the pages have to manage without any texts from a
    // module.
    if (languageNumber == kNoModule) return language;
    language->SetSource(VANTOR_LANGUAGE_MODULE);
    language->SelectUserLanguage(languageNumber);
    return language;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, which then fails the comparison with the
    // expected text. The file is opened without text mode, so the bytes are compared as they are
    // on disk.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Finds a control by type and object name at any depth below the page. It returns a reference and
// so cannot report a missing control; a renamed control ends the run with its name in the message.
template <class Widget>
Widget& ChildOf(const QWidget& page, const QString& name) {
    auto* child = page.findChild<Widget*>(name);
    if (child == nullptr) qFatal("no control %s", qPrintable(name));
    return *child;
}

// A session connected to a fake server, with the commands it sent recorded.
struct ConnectedSession {
    // The order of these members matters: the connection is built from the factory of the
    // transports, and the session from the connection and the prompts. Members are destroyed in
    // reverse, so the session goes first.
    FakeTransports transports;
    AdminConnection connection{transports.Factory()};
    FakePrompts prompts;
    ManagerSession session{connection, prompts, "8.1.0"};

    ConnectedSession() {
        session.ConnectPipe(".", true);
        // The session is connected once the greeting has been answered. What it sent up to then is
        // cleared in the next step, so Sent() begins with the commands a test causes.
        transports.Last()->Deliver("VNTPIPE 1 OK");
        transports.Last()->written.clear();
    }
    const QStringList& Sent() const { return transports.Last()->written; }
};

// The answers of the save dialog, recorded.
struct SaveDialogAnswer {
    QString path;            // the answer; empty: cancelled
    QStringList asked = {};  // title, filter, proposed name

    ServerLogPage::SaveFileChooser Chooser() {
        // The function refers back to this object, so the object must stay in place until the page
        // has asked for the last time.
        return [this](const QString& title, const QString& filter, const QString& name) {
            asked = {title, filter, name};
            return path;
        };
    }
};

}  // namespace

class LogPagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ConnectedSession> server;
    std::unique_ptr<LanguageModule> english;
    std::unique_ptr<ServerLogPage> logPage;

    QPlainTextEdit& LogMemo() { return ChildOf<QPlainTextEdit>(*logPage, "LogMemo"); }
    // A real mouse click, unlike a direct call of the slot, has no effect on a disabled button;
    // the test of the check button relies on that.
    void Press(const QWidget& page, const QString& button) {
        QTest::mouseClick(&ChildOf<QPushButton>(page, button), Qt::LeftButton);
    }

  private slots:
    void init() {
        server = std::make_unique<ConnectedSession>();
        english = LanguageIn(kEnglish);
        logPage = std::make_unique<ServerLogPage>(server->session, *english);
        // The empty line in the middle shows whether blank lines survive display, copying and
        // saving.
        for (const char* line : {"first line", "", "last line"}) logPage->AppendLine(line);
    }
    void cleanup() {
        // Taken down in the reverse order of init(), because the page was built on the session and
        // the language module.
        logPage.reset();
        english.reset();
        server.reset();
    }

    void theServerLogIsReadOnly() {
        QVERIFY(LogMemo().isReadOnly());
        QCOMPARE(LogMemo().toPlainText(), QString("first line\n\nlast line"));
    }

    void refreshClearsTheLogAndAsksForIt() {
        Press(*logPage, "RefreshLogBtn");
        QCOMPARE(LogMemo().toPlainText(), QString());
        // The greeting was cleared from the record, so this one command is all that the click has
        // sent.
        QCOMPARE(server->Sent(), QStringList{"getlog"});
        // The answer to the command comes in through AppendLine, and must not find remains of the
        // old log.
        logPage->AppendLine("new line");
        QCOMPARE(LogMemo().toPlainText(), QString("new line"));
    }

    void copyPutsTheWholeLogOnTheClipboard() {
        // Other text is put there first, so that the log found afterwards can only come from the
        // click.
        QGuiApplication::clipboard()->setText("something else");
        Press(*logPage, "LogClbBtn");
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("first line\n\nlast line"));
    }

    void saveWritesTheLinesToTheChosenFile() {
        QTemporaryDir folder;
        SaveDialogAnswer dialog{folder.filePath("chosen.txt")};
        logPage->SetSaveFileChooser(dialog.Chooser());
        // The proposed name contains the time, so the clock is fixed. 14 December 2026, 9:05:07
        // becomes 14-12-26_09-05-07, with two digits for each part.
        logPage->SetClock([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)); });
        QSignalSpy failed(logPage.get(), &ServerLogPage::saveFailed);
        Press(*logPage, "SaveLogBtn");
        QCOMPARE(dialog.asked,
                 (QStringList{"Save the server log", "Text files (*.txt);;All files (*.*)",
                              "VantorServerLog_14-12-26_09-05-07.txt"}));
        // The last line ends with a line break in the file too, which the text shown on the page
        // does not have.
        QCOMPARE(ReadFile(dialog.path), QByteArray("first line\n\nlast line\n"));
        QCOMPARE(failed.count(), 0);
    }

    void saveWithoutLanguageModuleAsksWithoutTitleAndFilter() {
        const auto none = LanguageIn(kNoModule);
        ServerLogPage page(server->session, *none);
        SaveDialogAnswer dialog;  // cancelled
        page.SetSaveFileChooser(dialog.Chooser());
        page.Save();
        // Title and filter come from the language module and are empty without one, while the
        // proposed name is made by the page itself.
        QCOMPARE(dialog.asked.mid(0, 2), (QStringList{"", ""}));
        // The clock is not fixed here, so the part of the name before the time is all that can be
        // compared. With value() a missing entry gives an empty string and a failed check, not an
        // index out of range.
        QVERIFY(dialog.asked.value(2).startsWith("VantorServerLog_"));
    }

    void aCancelledSaveWritesNothing() {
        QTemporaryDir folder;
        SaveDialogAnswer dialog;
        logPage->SetSaveFileChooser(dialog.Chooser());
        QSignalSpy failed(logPage.get(), &ServerLogPage::saveFailed);
        logPage->Save();
        // Three recorded entries show that the dialog was really asked; otherwise the absence of a
        // failure report would prove little.
        QCOMPARE(dialog.asked.size(), 3);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }

    void aFailedSaveIsReportedAndTheLogKept() {
        QTemporaryDir folder;
        // The folder in this path does not exist, so the file cannot be created there.
        SaveDialogAnswer dialog{folder.filePath("no such folder/log.txt")};
        logPage->SetSaveFileChooser(dialog.Chooser());
        QSignalSpy failed(logPage.get(), &ServerLogPage::saveFailed);
        logPage->Save();
        QCOMPARE(failed.count(), 1);
        // The first index is the emission, the second its argument: the message must name the path
        // that failed.
        QVERIFY(failed[0][0].toString().contains("no such folder"));
        QCOMPARE(LogMemo().toPlainText(), QString("first line\n\nlast line"));
    }

    void theDebugPageFollowsTheTrace() {
        QTemporaryDir desktop;
        DebugTrace trace(desktop.path());
        trace.SetEnabled(true);
        // The title is written before the page exists, so the page must also take over the lines
        // already in the trace.
        trace.LogTitle("8.1.0");
        DebugPage page(trace, *english);
        auto& memo = ChildOf<QPlainTextEdit>(page, "DebugMemo");
        QVERIFY(memo.isReadOnly());
        QCOMPARE(memo.toPlainText(), trace.Lines().join('\n'));
        trace.DoLog("Connect");
        trace.DoLog("Connected");
        // The title takes up the first two lines, which are skipped here.
        QCOMPARE(memo.toPlainText().split('\n').mid(2), (QStringList{"Connect", "Connected"}));
        QCOMPARE(memo.toPlainText(), trace.Lines().join('\n'));
    }

    void theDebugPageSaysWhileTheTraceFileCannotBeWritten_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("start");
        QTest::newRow("English") << 9 << "Unable to write ";
        // The German sentence begins with the path, and the temporary folder is not known until
        // the test runs. The empty value tells the test to put that beginning together itself.
        QTest::newRow("German") << 7 << "";
    }
    void theDebugPageSaysWhileTheTraceFileCannotBeWritten() {
        QFETCH(int, language);
        QFETCH(QString, start);
        QTemporaryDir desktop;
        DebugTrace trace(desktop.path());
        trace.SetEnabled(true);
        const std::unique_ptr<LanguageModule> texts = LanguageIn(language);
        DebugPage page(trace, *texts);
        // A child widget counts as visible only when its window is shown, so without this the
        // label could never pass as visible.
        page.show();
        auto& problem = ChildOf<QLabel>(page, "DebugFileProblem");
        // This line creates the file in the temporary folder; removing it below succeeds only if
        // it was really written.
        trace.DoLog("written");
        QVERIFY(!problem.isVisible());
        // A folder in the file's place makes writing fail.
        QVERIFY(QFile::remove(desktop.filePath("cmlog.txt")));
        QVERIFY(QDir(desktop.path()).mkdir("cmlog.txt"));
        trace.DoLog("not written");
        QVERIFY(problem.isVisible());
        QVERIFY(problem.text().contains(desktop.filePath("cmlog.txt")));
        QVERIFY2(problem.text().startsWith(start.isEmpty() ? desktop.filePath("cmlog.txt") +
                                                                 " kann nicht geschrieben werden: "
                                                           : start),
                 qPrintable(problem.text()));
        QVERIFY(QDir(desktop.filePath("cmlog.txt")).removeRecursively());
        // With the folder gone, one successful write is enough to hide the message again.
        trace.DoLog("written again");
        QVERIFY(!problem.isVisible());
    }

    void theCheckButtonShowsTheCheck_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("checking");
        QTest::addColumn<QString>("caption");
        QTest::newRow("English, checking") << kEnglish << true << "Checking...";
        QTest::newRow("English, done") << kEnglish << false << "Check now";
        QTest::newRow("German, checking") << kGerman << true << "Wird gepr\u00fcft...";
        QTest::newRow("German, done") << kGerman << false << "Jetzt pr\u00fcfen";
        // Without a module the captions are the English ones.
        QTest::newRow("no module, checking") << kNoModule << true << "Checking...";
        QTest::newRow("no module, done") << kNoModule << false << "Check now";
    }
    void theCheckButtonShowsTheCheck() {
        QFETCH(int, language);
        QFETCH(bool, checking);
        QFETCH(QString, caption);
        const auto module = LanguageIn(language);
        UpdatesPage page(*module);
        auto& button = ChildOf<QPushButton>(page, "CheckBtn");
        // The opposite state is set first, so the second call is a real change in each row.
        // Otherwise "done" could pass simply because the page starts that way.
        page.SetChecking(!checking);
        page.SetChecking(checking);
        QCOMPARE(button.text(), caption);
        QCOMPARE(button.isEnabled(), !checking);
    }

    void theCheckButtonAsksForACheck() {
        UpdatesPage page(*english);
        QSignalSpy requested(&page, &UpdatesPage::checkRequested);
        Press(page, "CheckBtn");
        QCOMPARE(requested.count(), 1);
        page.SetChecking(true);
        // The button is disabled during a check, so this click requests nothing and the count
        // stays at 1.
        Press(page, "CheckBtn");
        QCOMPARE(requested.count(), 1);
    }

    void theUpdateModeIsTheComboIndex_data() {
        QTest::addColumn<int>("mode");
        for (int mode = 0; mode <= 4; ++mode) QTest::addRow("level %d", mode) << mode;
    }
    void theUpdateModeIsTheComboIndex() {
        QFETCH(int, mode);
        UpdatesPage page(*english);
        auto& combo = ChildOf<QComboBox>(page, "UpdatesCombo");
        QCOMPARE(combo.count(), 5);
        page.SetUpdateMode(mode);
        QCOMPARE(combo.currentIndex(), mode);
        // The way back from combo to mode uses the mirrored index, so that it differs from the
        // value just set: 0 becomes 4 and 1 becomes 3, while 2 stays 2.
        combo.setCurrentIndex(4 - mode);
        QCOMPARE(page.UpdateMode(), 4 - mode);
    }

    // The controls come from two pages placed in one window, so a single Translate call has to
    // reach both. The group, label and button rows cover the kinds of control whose text is set in
    // different ways.
    void thePagesAreTranslatedByTheirTags_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("german");
        QTest::newRow("updates group") << "UpdatesGroup"
                                       << "Online-Updates";
        QTest::newRow("updates caption") << "UpdatesLabel"
                                         << "Nach Updates suchen:";
        QTest::newRow("check button") << "CheckBtn"
                                      << "Jetzt pr\u00fcfen";
        QTest::newRow("refresh") << "RefreshLogBtn"
                                 << "Aktualisieren";
        QTest::newRow("copy") << "LogClbBtn"
                              << "In die Zwischenablage kopieren";
        QTest::newRow("save") << "SaveLogBtn"
                              << "Protokoll als Textdatei speichern";
    }
    void thePagesAreTranslatedByTheirTags() {
        QFETCH(QString, control);
        QFETCH(QString, german);
        const auto language = LanguageIn(kGerman);
        QWidget window;
        // The window is the parent of both pages and deletes them, so neither needs an owner here.
        // This pointer is kept for the tool tip check below.
        auto* updates = new UpdatesPage(*language, &window);
        new ServerLogPage(server->session, *language, &window);
        Translate(window, *language);
        QWidget& widget = ChildOf<QWidget>(window, control);
        const auto* group = qobject_cast<QGroupBox*>(&widget);
        const auto* label = qobject_cast<QLabel*>(&widget);
        const auto* button = qobject_cast<QAbstractButton*>(&widget);
        // Each kind of control keeps its text under another property. A row for a control that is
        // not a group box, label or button would leave all three pointers null, so it needs a case
        // of its own.
        QCOMPARE(group ? group->title() : label ? label->text() : button->text(), german);
        QCOMPARE(ChildOf<QPushButton>(*updates, "CheckBtn").toolTip(),
                 QString("Jetzt beim Vantor-Webserver nachfragen, ob es neuere Versionen gibt"));
    }

    void theUpdateLevelsAreTranslatedByItem() {
        const auto language = LanguageIn(kGerman);
        UpdatesPage page(*language);
        Translate(page, *language);
        auto& combo = ChildOf<QComboBox>(page, "UpdatesCombo");
        QStringList levels;
        // The item index is the update mode, so the order matters as much as the words: "Nicht
        // suchen" must stay at 0 and "Betaversionen" at 4.
        for (int i = 0; i < combo.count(); ++i) levels << combo.itemText(i);
        QCOMPARE(levels,
                 (QStringList{"Nicht suchen", "Wichtige Updates", "Weniger wichtige Updates",
                              "Experimentelle Versionen", "Betaversionen"}));
    }
};

// Widgets and the clipboard need a full QApplication, which this macro sets up.
QTEST_MAIN(LogPagesTest)
#include "LogPagesTest.moc"
