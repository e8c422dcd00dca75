// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manager's connection to the server's admin socket, driven by the event loop: it opens a
// transport for a server location ("." for this computer's socket, else a host reached through
// the pipe bridge over SSH), checks the handshake, decodes the server's frames into messages
// and writes commands as frames. Nothing here blocks: results arrive by signals.
//
// After a connection is lost (read error, end of the connection, damaged frame), or while
// another manager holds the server (BUSY), the owner may let it reconnect in the background:
// silently, first at once, then at every reconnect interval, until it succeeds or is stopped.
// Commands given while not connected are dropped: a later connection never receives them.
// A command longer than the server's message limit is refused here (CommandRefused), as the
// server would end the connection over it. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "manager/core/AdminTransport.h"

namespace vnt::manager {

class AdminConnection : public QObject {
    Q_OBJECT
  public:
    // Makes the transport for a server location.
    using TransportFactory = std::function<AdminTransport*(const QString& server)>;
    // "." → the admin socket at pipePath; any other location → the pipe bridge over SSH.
    static TransportFactory DefaultTransports(std::filesystem::path pipePath);

    explicit AdminConnection(TransportFactory transports, QObject* parent = nullptr);
    ~AdminConnection() override;

    // How this connection reaches a server location (a server search looks the same way).
    const TransportFactory& Transports() const { return transports_; }

    // Starts connecting to the server location (backslashes removed), after ending any
    // connection or reconnection. A failure is reported by ConnectFailed (Usage for a text that
    // is no server location); when the server is busy the connection keeps retrying in the
    // background.
    void ConnectPipe(const QString& server);
    // Retries the last server in the background until connected; ConnectFailed is not sent.
    void Reconnect();
    // Ends the connection and any reconnection.
    void Disconnect();
    // Sends one command; false when not connected (dropped) or refused as too long.
    bool SendCommand(const QString& command);

    // Ends an attempt started by ConnectPipe, which then fails as if no server were there.
    void CancelConnecting();

    bool IsConnected() const { return connected_; }
    bool IsReconnecting() const { return reconnecting_; }
    // An attempt started by ConnectPipe runs (not a retry in the background).
    bool IsConnecting() const { return connecting_; }
    // The location of the open connection (or of the one being retried).
    QString CurrentServer() const { return server_; }

    void SetReconnectInterval(std::chrono::milliseconds interval) { retry_.setInterval(interval); }

  signals:
    // The handshake succeeded: the connection is set up and takes commands.
    void Connected();
    // The messages decoded from one received chunk, in order.
    void MessagesReceived(const std::vector<std::string>& messages);
    // An attempt started by ConnectPipe failed.
    void ConnectFailed(vnt::AdminFailure failure, const QString& description,
                       const std::optional<vnt::BridgeFailure>& bridge = std::nullopt);
    // The open connection ended; the owner decides whether to Reconnect.
    void ConnectionLost(const QString& description);
    void CommandRefused(const QString& command, const QString& reason);
    void DebugLine(const QString& line);

  private:
    void StartAttempt();
    void DropTransport();
    void Received(const QByteArray& bytes);
    void Failed(AdminFailure failure, const QString& description,
                const std::optional<BridgeFailure>& bridge = std::nullopt);
    void SetUp();

    TransportFactory transports_;
    QPointer<AdminTransport> transport_;
    std::unique_ptr<AdminCodec> codec_;
    QString server_;
    bool connected_ = false;
    bool reconnecting_ = false;
    bool connecting_ = false;
    QTimer retry_;
    QTimer handshakeTimer_;
};

}  // namespace vnt::manager
