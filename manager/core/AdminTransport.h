// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One way of reaching the server's admin socket from the event loop: bytes in both directions,
// never blocking. Opening and every failure are reported by signals, never from inside the
// call that caused them, so the owner may delete the transport (deleteLater) in a slot.
// Implementations: LocalSocketTransport (the socket on this computer) and
// BridgeProcessTransport (the pipe bridge on another computer over SSH).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

#include "adminsocket/AdminError.h"
#include "client/admin/AdminCodec.h"
#include "client/admin/BridgeFailure.h"

namespace vnt::manager {

class AdminTransport : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Starts connecting; bytes (the handshake first) arrive by Received.
    virtual void Open() = 0;
    // Writes one manager-to-server message in its wire form.
    virtual void Write(const QByteArray& bytes) = 0;
    // Ends the connection; no signal follows.
    virtual void Close() = 0;
    // How the server's handshake arrives on this transport.
    virtual AdminCodec::HandshakeForm Form() const = 0;

  signals:
    void Received(const QByteArray& bytes);
    // Opening failed, or the open connection ended (a zero-byte read included). bridge: why
    // the way over SSH ended before the server answered.
    void Failed(vnt::AdminFailure failure, const QString& description,
                const std::optional<vnt::BridgeFailure>& bridge = std::nullopt);
};

}  // namespace vnt::manager

Q_DECLARE_METATYPE(vnt::AdminFailure)
Q_DECLARE_METATYPE(std::optional<vnt::BridgeFailure>)
