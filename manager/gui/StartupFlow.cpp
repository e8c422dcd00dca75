// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/StartupFlow.h"

#include <QEventLoop>
#include <QTimer>

#include "manager/core/FreePortSearch.h"
#include "manager/core/TextIds.h"
#include "manager/gui/PortSearchDialog.h"
#include "manager/gui/ServerPage.h"
#include "wire/AdminWords.h"

namespace vnt::manager {
namespace {

// Runs the event loop until done() answers true (checked whenever the session's state
// changed) or the time-out passed.
void WaitFor(ManagerSession& session, std::chrono::milliseconds timeout,
             const std::function<bool()>& done) {
    if (done()) return;
    QEventLoop loop;
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    QObject::connect(&session, &ManagerSession::StateChanged, &loop, [&] {
        if (done()) loop.quit();
    });
    loop.exec();
}

}  // namespace

StartupFlow::StartupFlow(Services services)
    : services_(std::move(services)), state_(services_.session.State()) {}

StartupFlow::~StartupFlow() = default;

bool StartupFlow::Run() {
    ServerPage& page = services_.serverPage;
    if (!ConnectSilently(page.ServerLocationText())) {
        if (page.ServerLocationText().isEmpty()) page.SetServerLocationText(QStringLiteral("."));
        if (!FindServer()) return false;
    }
    // Also after a connection that worked at once: a server that cannot open its TCP port
    // serves no workstation, which the wizard's port pages are there to mend.
    FindFreePort();
    if (services_.session.IsConnected() && state_.tcpOk && wizardShown_) {
        Wizard().MakeFinishPage();
        ShowWizard();
    }
    return true;
}

ConfigWizard& StartupFlow::Wizard() {
    if (!wizard_) wizard_ = services_.makeWizard();
    return *wizard_;
}

bool StartupFlow::ConnectSilently(const QString& server) {
    ManagerSession& session = services_.session;
    AdminConnection& connection = session.Connection();
    bool over = false;
    QEventLoop loop;
    auto end = [&] {
        over = true;
        loop.quit();
    };
    connect(&connection, &AdminConnection::Connected, &loop, end);
    connect(&connection, &AdminConnection::ConnectFailed, &loop, end);
    session.ConnectPipe(server, /*silent=*/true);
    if (!over) loop.exec();
    return session.IsConnected();
}

void StartupFlow::ShowWhatToMend() {
    // Page 1 tells what this manager has a text for (no server, another manager connected, a
    // user outside the admin group, why the way over SSH ended). Anything else (a system error)
    // is shown as the connection told it.
    if (services_.session.LastConnectFailureMessage().text == 0)
        services_.prompts.ShowError(TextId::ConnectionErrorCaption,
                                    services_.session.LastConnectFailure());
}

bool StartupFlow::FindServer() {
    cancelled_ = false;
    ServerPage& page = services_.serverPage;
    while (!cancelled_ && !services_.session.IsConnected()) {
        wizardShown_ = true;
        Wizard().MakeServerPage(page.ServerLocationText(),
                                services_.session.LastConnectFailureMessage());
        if (ShowWizard() != QDialog::Accepted) {
            cancelled_ = true;
            return false;
        }
        page.SetServerLocationText(Wizard().GetServer());
        if (!ConnectSilently(Wizard().GetServer())) ShowWhatToMend();
    }
    return true;
}

void StartupFlow::FindFreePort() {
    cancelled_ = false;
    while (PortStageGoesOn()) {
        WaitForTcpStatus();
        if (!PortStageGoesOn()) break;
        const int result = AskForPort();
        if (result == QDialog::Accepted) {
            ApplyPort(Wizard().GetPort());
        } else if (result == QDialog::Rejected) {
            cancelled_ = true;
            wizardShown_ = false;
        }
    }
}

bool StartupFlow::PortStageGoesOn() const {
    return !state_.tcpOk && !cancelled_ && services_.session.IsConnected();
}

int StartupFlow::AskForPort() {
    int result = ConfigWizard::kBack;
    while (result == ConfigWizard::kBack && !cancelled_) {
        wizardShown_ = true;
        Wizard().MakePortPage(state_.edited.tcpPort, state_.edited.tcpPort);
        result = ShowWizard();
        while (result == ConfigWizard::kRetry && !cancelled_) result = SearchFreePort();
    }
    return result;
}

int StartupFlow::SearchFreePort() {
    PortSearchDialog dialog(wizard_->parentWidget());
    FreePortSearch search(services_.session);
    search.SetStatusTimeout(statusTimeout_);
    QEventLoop loop;
    bool over = false;
    bool found = false;
    connect(&search, &FreePortSearch::Trying, &dialog, &PortSearchDialog::ShowPort);
    connect(&search, &FreePortSearch::Finished, &loop, [&](bool free) {
        found = free;
        over = true;
        loop.quit();
    });
    // Cancel ends the search only (the server goes back to its port): page 2 follows, where
    // the administrator may enter a port or cancel the wizard.
    connect(&dialog, &QDialog::rejected, &loop, [&] {
        search.Cancel();
        over = true;
        loop.quit();
    });
    const int busyPort = state_.edited.tcpPort;
    dialog.show();
    search.Start(busyPort);
    if (!over) loop.exec();
    dialog.hide();
    WaitUntilBack();
    if (found)
        Wizard().MakePortFoundPage(search.LastTried());
    else
        Wizard().MakePortPage(busyPort, search.LastTried());
    return ShowWizard();
}

void StartupFlow::ApplyPort(int port) {
    state_.edited.tcpPort = port;
    state_.gotTCPMessage = false;
    services_.session.SendCommand(admin::kSetPort + QString::number(port));
    state_.oldSettings.tcpPort = port;
}

void StartupFlow::WaitUntilBack() {
    // The answer to a port tried last may still come (bound) before the answer to being put
    // back on the busy port (not bound): wait for the latter, so that neither is taken for the
    // answer to the port chosen next.
    ManagerSession& session = services_.session;
    state_.gotTCPMessage = false;
    WaitFor(session, statusTimeout_,
            [&] { return !session.IsConnected() || (state_.gotTCPMessage && !state_.tcpOk); });
}

void StartupFlow::WaitForTcpStatus() {
    ManagerSession& session = services_.session;
    WaitFor(session, statusTimeout_,
            [&] { return cancelled_ || state_.gotTCPMessage || !session.IsConnected(); });
}

int StartupFlow::ShowWizard() {
    if (watcher_) watcher_(Wizard());
    return Wizard().exec();
}

}  // namespace vnt::manager
