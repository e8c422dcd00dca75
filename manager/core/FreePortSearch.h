// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds a TCP port the server can bind, by trial at the server: "setport:" with one port after
// another above the one that failed, each time waiting for the server's TCP status (or the
// status time-out), until a port binds, the search is cancelled or the connection is lost.
// Then "setport:" with the old port puts the server back where it was: the port found is only
// applied when the administrator confirms it. Driven by the event loop; the window stays
// responsive and Cancel works while the server is asked. Main thread.
#include <QObject>
#include <QTimer>
#include <chrono>

#include "manager/core/ManagerSession.h"

namespace vnt::manager {

class FreePortSearch : public QObject {
    Q_OBJECT
  public:
    explicit FreePortSearch(ManagerSession& session, QObject* parent = nullptr);

    void SetStatusTimeout(std::chrono::milliseconds timeout) { statusTimer_.setInterval(timeout); }

    // busyPort: the port the server could not bind.
    void Start(int busyPort);
    // Ends the search and puts the server back on the busy port; Finished does not follow.
    void Cancel();

    int LastTried() const { return tried_; }

  signals:
    // The port being tried now.
    void Trying(int port);
    // The server is back on the busy port. found: LastTried is free (it bound there).
    void Finished(bool found);

  private:
    void TryNext();
    void StatusArrived();
    void End();
    bool Waiting() const { return statusTimer_.isActive(); }

    ManagerSession& session_;
    QTimer statusTimer_;
    int busyPort_ = 0;
    int tried_ = 0;
    bool running_ = false;
};

}  // namespace vnt::manager
