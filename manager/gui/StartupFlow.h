// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the manager does when its window has opened: connect to the saved server location
// silently; when that fails, or when the server cannot open its TCP port for the workstations,
// lead the administrator with the configuration wizard: the server location (page 1, again
// until a connection works or Cancel), then a free port (page 2, with the free-port search and
// page 3), and the finish page when the wizard was needed. Waiting for the connection and for
// the server's TCP status runs the event loop (with a time-out), so the window stays
// responsive and the port search can be cancelled. Main thread only.
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

#include "manager/core/ManagerSession.h"
#include "manager/core/UserPrompts.h"
#include "manager/gui/ConfigWizard.h"

namespace vnt::manager {

class ServerPage;

class StartupFlow : public QObject {
    Q_OBJECT
  public:
    struct Services {
        ManagerSession& session;
        UserPrompts& prompts;
        ServerPage& serverPage;                                     // its location field
        std::function<std::unique_ptr<ConfigWizard>()> makeWizard;  // translated
    };

    explicit StartupFlow(Services services);
    ~StartupFlow() override;

    // How long to wait for the server's TCP status after asking for a port.
    void SetStatusTimeout(std::chrono::milliseconds timeout) { statusTimeout_ = timeout; }
    // Called with the wizard each time before it is shown (tests answer it from here).
    void SetWizardWatcher(std::function<void(ConfigWizard&)> watcher) {
        watcher_ = std::move(watcher);
    }

    // False when the administrator cancelled the wizard at the server location.
    bool Run();

  private:
    bool ConnectSilently(const QString& server);
    bool FindServer();
    // After the location entered on page 1 failed: what the administrator must mend, unless
    // there was simply no server there.
    void ShowWhatToMend();
    void FindFreePort();
    bool PortStageGoesOn() const;
    int AskForPort();
    int SearchFreePort();
    void ApplyPort(int port);
    void WaitForTcpStatus();
    // After the free-port search: until the server reports it is back on the busy port.
    void WaitUntilBack();
    int ShowWizard();
    // Made when first needed: a start that connects to a bound server shows none.
    ConfigWizard& Wizard();

    Services services_;
    ManagerState& state_;
    std::unique_ptr<ConfigWizard> wizard_;
    std::function<void(ConfigWizard&)> watcher_;
    std::chrono::milliseconds statusTimeout_{5000};
    bool cancelled_ = false;
    bool wizardShown_ = false;
};

}  // namespace vnt::manager
