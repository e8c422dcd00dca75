// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/app/ManagerProgram.h"

#include <QApplication>
#include <QMessageBox>
#include <QSysInfo>
#include <QTimer>
#include <iostream>

#include "common/FileVersion.h"
#include "manager/core/AdminConnection.h"
#include "manager/core/CommandLineSwitches.h"
#include "manager/core/DebugTrace.h"
#include "manager/core/LanguageModule.h"
#include "manager/core/ManagerSession.h"
#include "manager/core/ManagerSettings.h"
#include "manager/core/TerminationSignal.h"
#include "manager/core/UserLanguage.h"
#include "manager/gui/MainWindow.h"
#include "manager/gui/MessageBoxPrompts.h"
#include "manager/gui/QtTranslations.h"
#include "manager/gui/SingleInstance.h"

namespace vnt::manager {
namespace {

// Starts the manager: reads the command line, lets only one instance continue, builds the
// language, connection, session and window objects on the stack, and hands over to Qt's event
// loop. The objects refer to one another, so they are declared in order of need and destroyed in
// reverse, the window before the session and connection it uses. Connecting is only queued here
// and happens once the loop runs. Help, version and faulty switches are dealt with before any Qt
// application object exists.
QStringList Arguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int at = 1; at < argc; ++at) arguments << QString::fromLocal8Bit(argv[at]);
    return arguments;
}

void ShowLanguageError(const QString& message) {
    QMessageBox::critical(nullptr, QString(), message);
}

// Brings the window forward when a later start asks for it.
void RaiseWindow(MainWindow& window) {
    // raise() and activateWindow() alone do not bring a minimized window back.
    if (window.isMinimized()) window.showNormal();
    window.raise();
    window.activateWindow();
}

}  // namespace

int RunManager(int argc, char* argv[], const StartHook& onStart) {
    // Read before Qt starts, so that --help works without a display.
    const CommandLineSwitches switches = ParseCommandLine(Arguments(argc, argv));
    if (switches.help) {
        std::cout << UsageText().toStdString();
        return 0;
    }
    if (switches.version) {
        std::cout << "vntmanager " << vnt::FileVersionText(vnt::RunningProgramFile()) << '\n';
        return 0;
    }
    if (!switches.error.isEmpty()) {
        std::cerr << "vntmanager: " << switches.error.toStdString()
                  << "\nTry 'vntmanager --help'.\n";
        // A wrong command line ends with 2, while help, version and a second start end with 0;
        // otherwise the event loop's result is returned.
        return 2;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName("vntmanager");
    QGuiApplication::setDesktopFileName("vntmanager");
    SingleInstance instance;
    // Claimed before settings are loaded or a connection is made, so a start that does not get the
    // claim ends without touching either.
    if (!instance.Claim()) return 0;

    // Language errors get a plain message box of their own, because the prompts object needs the
    // language module and does not exist yet.
    LanguageModule language(ShowLanguageError);
    language.SetSource(LanguageModulePath(QCoreApplication::applicationDirPath()));
    language.SelectUserLanguage(UserPrimaryLanguage());
    InstallQtTranslations(application, language.CurLanguageID());
    MessageBoxPrompts prompts(language);
    DebugTrace trace;
    const QString version = QString::fromStdString(vnt::FileVersionText(vnt::RunningProgramFile()));
    AdminConnection connection(AdminConnection::DefaultTransports(switches.pipePath));
    ManagerSession session(connection, prompts, version);
    session.SetLocalSocket(switches.pipePath);
    // The lambda holds a reference to `trace`, which must therefore be declared earlier and
    // outlive the settings file object.
    const ManagerSettingsFile settingsFile(SettingsFolders::ForCurrentUser(),
                                           [&trace](const QString& line) { trace.DoLog(line); });

    MainWindow window({session, prompts, prompts, language, trace, settingsFile, switches, version,
                       QSysInfo::machineHostName()});
    // The window takes the prompts in its constructor, so its role as their owner can only be set
    // afterwards.
    prompts.SetOwner(&window);
    window.LoadManagerSettings();
    // Passing the window as context object makes Qt drop the connection when the window is
    // destroyed, so the captured reference is not used after that.
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window,
                     [&window] { RaiseWindow(window); });
    window.show();
    // Told to stop (logout, shutdown, kill): end as if closed, the settings saved on the way.
    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::received, &application,
                     &QCoreApplication::quit);
    // The start runs once the event loop does: the window is up while it connects and while
    // the configuration wizard leads the administrator.
    QTimer::singleShot(0, &window, [&window] { window.ConnectAtStart(); });

    // The hook runs before the event loop starts, so unless it runs a loop of its own it comes
    // ahead of the queued ConnectAtStart. What it returns is held until exec() is done and, being
    // declared last, is destroyed before the window and session it was given.
    const std::unique_ptr<QObject> started = onStart ? onStart(window, session) : nullptr;
    return application.exec();
}

}  // namespace vnt::manager
