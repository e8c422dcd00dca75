// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One look at a computer during a server search: open a transport to it and wait for the
// server's handshake. Found when it admits us ("VNTPIPE 1 OK"); not found when it fails, is
// busy with another manager, sends something else, or stays silent until the time-out (Refusal
// tells when the server was there but would not let us in). The
// connection is closed again at once either way. Finished comes once, from the event loop,
// never after Stop. Main thread.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

#include "manager/core/AdminTransport.h"

namespace vnt::manager {

class ServerProbe : public QObject {
    Q_OBJECT
  public:
    // Takes the transport (made for the computer, not opened yet) as its child.
    ServerProbe(AdminTransport* transport, std::chrono::milliseconds timeout,
                QObject* parent = nullptr);
    ~ServerProbe() override;

    void Start();
    // Ends the probe; Finished does not follow.
    void Stop();
    // Busy (another manager is connected), NotAllowed (this user may not administer it) or
    // NotTrusted (the socket may be another user's).
    std::optional<AdminFailure> Refusal() const { return refusal_; }

  signals:
    void Finished(bool found);

  private:
    void Received(const QByteArray& bytes);
    void Finish(bool found);
    void Refused(AdminFailure failure);

    QPointer<AdminTransport> transport_;
    std::unique_ptr<AdminCodec> codec_;
    QTimer timer_;
    bool over_ = false;
    std::optional<AdminFailure> refusal_;
};

}  // namespace vnt::manager
