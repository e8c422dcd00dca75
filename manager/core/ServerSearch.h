// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Looks for a computer that runs the server, driven by the event loop. This computer first:
// when its admin socket admits us the search ends at once with ".". Otherwise a UDP discovery
// request ("where_are_you" with the port we listen on) goes to every broadcast address (or the
// chosen DiscoveryTargets); the computers that answer "i_am_on: " within the reply wait are
// probed one after another through the pipe bridge, each for at most the probe time-out, and
// shown by name and address while they are. The first that admits us is the result.
//
// Outcome: Found (the server location: "." or the computer), or NothingFound. Cancel ends the
// search at any time; no signal follows it, so the owner may delete the search right away.
// Main thread.
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUdpSocket>
#include <chrono>

#include "manager/core/AdminConnection.h"
#include "manager/core/DiscoveryTargets.h"
#include "manager/core/ServerProbe.h"

namespace vnt::manager {

class ServerSearch : public QObject {
    Q_OBJECT
  public:
    // transports: "." → this computer's admin socket, a host → the bridge to it (as the
    // connection makes them).
    explicit ServerSearch(AdminConnection::TransportFactory transports, QObject* parent = nullptr);
    ~ServerSearch() override;

    void SetUdpPort(quint16 port) { udpPort_ = port; }
    void SetReplyWait(std::chrono::milliseconds wait) { replyWait_.setInterval(wait); }
    void SetProbeTimeout(std::chrono::milliseconds timeout) { probeTimeout_ = timeout; }

    void Start();
    void Cancel();

    // Why this computer's server, which is there, did not let the search in; nothing when it
    // was not there (or let it in).
    std::optional<AdminFailure> LocalRefusal() const { return localRefusal_; }

  signals:
    // A computer that answered is being probed.
    void Probing(const QString& name, const QString& address);
    void Found(const QString& server);
    void NothingFound();

  private:
    void LocalProbed(bool found);
    void SendRequests();
    void ReadReplies();
    void ProbeNext();
    void NameKnown(const QString& name, const QString& address);
    void RemoteProbed(bool found);
    void StartProbe(const QString& server, void (ServerSearch::*done)(bool));
    void DropProbe();
    void End();

    AdminConnection::TransportFactory transports_;
    quint16 udpPort_ = kDefaultDiscoveryPort;
    std::chrono::milliseconds probeTimeout_{10000};
    QUdpSocket socket_;
    QTimer replyWait_;
    QList<QHostAddress> answered_;  // in the order of their replies, each once
    QPointer<ServerProbe> probe_;
    std::optional<AdminFailure> localRefusal_;
    QString probed_;  // the location being probed
    int lookupId_ = -1;
    bool running_ = false;
};

}  // namespace vnt::manager
