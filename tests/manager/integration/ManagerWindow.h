// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real main window (offscreen) over a session of its own, for the tests that drive the
// manager against the real vntserver: "." reaches the server's admin socket, any other
// location a bridge command of the test's choice.
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "manager/core/BridgeProcessTransport.h"
#include "manager/core/LocalSocketTransport.h"
#include "manager/gui/MainWindow.h"
#include "manager/gui/ServerPage.h"
#include "tests/manager/core/FakePrompts.h"
#include "tests/manager/gui/WindowTestParts.h"

namespace vnt::manager::test {

// Where no server listens.
inline const std::filesystem::path kNoServerSocket = "/nonexistent/VantorPipe";

// "." → the admin socket at localSocket; any computer → the bridge command given.
inline AdminConnection::TransportFactory Transports(std::filesystem::path localSocket,
                                                    std::vector<std::string> bridge) {
    return [=](const QString& server) -> AdminTransport* {
        if (server == ".") return new LocalSocketTransport(localSocket);
        return new BridgeProcessTransport(bridge, server.toStdString());
    };
}

// The main window over a session that reaches "." at localSocket, remote computers through
// the bridge command (by default one that fails at once).
struct ManagerWindow {
    explicit ManagerWindow(const std::filesystem::path& localSocket,
                           std::vector<std::string> bridge = {"false"})
        : connection(Transports(localSocket, std::move(bridge))),
          session(connection, prompts, "8.1.0") {
        language.SetSource(VANTOR_LANGUAGE_MODULE);
        language.SelectUserLanguage(LanguageModule::DefaultLanguageId);
        window = std::make_unique<MainWindow>(MainWindowServices{
            session, prompts, updatePrompt, language, trace, settingsFile, {}, "8.1.0", "pc"});
        window->show();
    }
    QPushButton& AutoSearchButton() { return *window->findChild<QPushButton*>("AutoSearchBtn"); }
    QLineEdit& LocationEdit() {
        return *window->findChild<ServerPage*>()->findChild<QLineEdit*>("ServerEdit");
    }

    QTemporaryDir folder;
    FakePrompts prompts;
    RefusingUpdatePrompt updatePrompt;
    LanguageModule language;
    DebugTrace trace{folder.path()};
    const ManagerSettingsFile settingsFile{
        SettingsFolders::Resolve(folder.filePath("config"), folder.filePath("none"))};
    AdminConnection connection;
    ManagerSession session;
    std::unique_ptr<MainWindow> window;
};

}  // namespace vnt::manager::test
