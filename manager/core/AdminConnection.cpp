// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/AdminConnection.h"

#include "client/admin/ProcessChannel.h"
#include "manager/core/BridgeProcessTransport.h"
#include "manager/core/LocalSocketTransport.h"
#include "manager/core/ManagerState.h"
#include "manager/core/ServerLocation.h"

namespace vnt::manager {
namespace {

// Runs one attempt at a time to reach a server. StartAttempt makes a transport and a codec,
// Received feeds the codec until it admits the connection, and SetUp then marks it open. Transport
// failures, decoding errors and the handshake timeout all meet in Failed, where connected_ and
// reconnecting_ decide between reporting a loss, reporting a failed attempt and arming the next
// retry.
constexpr std::chrono::milliseconds kReconnectInterval{1000};
// An SSH login can take a while; a server that is there answers at once.
constexpr std::chrono::milliseconds kHandshakeTimeout{30000};

}  // namespace

AdminConnection::TransportFactory AdminConnection::DefaultTransports(
    std::filesystem::path pipePath) {
    // The path is captured by value, since the factory is called long after this function has
    // returned.
    return [pipePath](const QString& server) -> AdminTransport* {
        if (server == QLatin1String(".")) return new LocalSocketTransport(pipePath);
        return new BridgeProcessTransport(SshBridgeCommand(server.toStdString()),
                                          server.toStdString());
    };
}

AdminConnection::AdminConnection(TransportFactory transports, QObject* parent)
    : QObject(parent), transports_(std::move(transports)) {
    // Queued connections and QVariant need the type registered at run time to carry it.
    qRegisterMetaType<vnt::AdminFailure>();
    retry_.setInterval(kReconnectInterval);
    // Failed arms the next attempt. A repeating timer would drop an attempt still waiting for its
    // handshake, as StartAttempt begins with DropTransport.
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &AdminConnection::StartAttempt);
    handshakeTimer_.setInterval(kHandshakeTimeout);
    handshakeTimer_.setSingleShot(true);
    connect(&handshakeTimer_, &QTimer::timeout, this,
            [this] { Failed(AdminFailure::TimedOut, tr("the server sent no handshake")); });
}

AdminConnection::~AdminConnection() {
    // The transport is a child object, which QObject would delete only after the codec and timers
    // here are gone, so it is cut off first.
    DropTransport();
}

void AdminConnection::ConnectPipe(const QString& server) {
    // Also clears reconnecting_, so that a failure of the new attempt is reported instead of
    // retried silently.
    Disconnect();
    server_ = StripBackslashes(server);
    emit DebugLine(QStringLiteral("Connect"));
    if (IsServerLocation(server_)) {
        connecting_ = true;
        return StartAttempt();
    }
    const QString why = tr("not a server location: %1").arg(server_);
    // With no location kept, a later Reconnect starts nothing.
    server_.clear();
    emit DebugLine(why);
    emit ConnectFailed(AdminFailure::Usage, why);
}

void AdminConnection::Reconnect() {
    DropTransport();
    connected_ = false;
    // Disconnect keeps server_, so this can still return to the last server after it.
    reconnecting_ = !server_.isEmpty();
    if (reconnecting_) StartAttempt();
}

void AdminConnection::CancelConnecting() {
    if (!connecting_) return;
    Disconnect();
    const QString why = tr("connecting was cancelled");
    emit DebugLine(why);
    emit ConnectFailed(AdminFailure::NoServer, why);
}

void AdminConnection::Disconnect() {
    retry_.stop();
    connecting_ = false;
    reconnecting_ = false;
    connected_ = false;
    DropTransport();
}

bool AdminConnection::SendCommand(const QString& command) {
    std::string wire;
    try {
        // Encoded before the connection is checked, so a command that cannot be sent at all is
        // reported even while disconnected.
        wire = AdminCodec::Wire(command.toStdString());
    } catch (const AdminError& error) {
        const QString reason = QString::fromStdString(error.what());
        emit DebugLine(QStringLiteral("Refused: ") + command.left(80) + QStringLiteral("...: ") +
                       reason);
        emit CommandRefused(command, reason);
        return false;
    }
    // Stays false until the handshake is admitted, so no command goes out ahead of it.
    if (!connected_) return false;
    transport_->Write(QByteArray::fromStdString(wire));
    return true;
}

void AdminConnection::StartAttempt() {
    DropTransport();
    transport_ = transports_(server_);
    transport_->setParent(this);
    // A new codec for each attempt: an unfinished frame or an earlier handshake must not leak into
    // the next connection.
    codec_ = std::make_unique<AdminCodec>(transport_->Form());
    connect(transport_, &AdminTransport::Received, this, &AdminConnection::Received);
    connect(transport_, &AdminTransport::Failed, this, &AdminConnection::Failed);
    handshakeTimer_.start();
    transport_->Open();
}

void AdminConnection::DropTransport() {
    handshakeTimer_.stop();
    if (!transport_) return;
    // Cut off before Close, so nothing it does while closing comes back into Failed.
    transport_->disconnect(this);
    transport_->Close();
    // This can run inside a signal of the transport itself (Received, then Failed), so it must
    // outlive the current call.
    transport_->deleteLater();
    transport_ = nullptr;
}

void AdminConnection::Received(const QByteArray& bytes) {
    AdminCodec::Decoded decoded;
    try {
        decoded = codec_->Feed(std::string_view(bytes.constData(), bytes.size()));
    } catch (const AdminError& error) {
        return Failed(error.Failure(), QString::fromStdString(error.what()));
    }
    if (!codec_->Pending().empty())
        emit DebugLine(QStringLiteral("Buffer: ") + QString::fromStdString(codec_->Pending()));
    // One chunk can hold the handshake and the first messages; SetUp goes first so that those
    // messages pass the check below.
    if (decoded.admitted) SetUp();
    // Checked again because a slot of Connected may already have disconnected.
    if (!decoded.messages.empty() && connected_) emit MessagesReceived(decoded.messages);
}

void AdminConnection::SetUp() {
    handshakeTimer_.stop();
    retry_.stop();
    reconnecting_ = false;
    connecting_ = false;
    connected_ = true;
    emit DebugLine(QStringLiteral("Connected"));
    emit Connected();
}

void AdminConnection::Failed(AdminFailure failure, const QString& description,
                             const std::optional<BridgeFailure>& bridge) {
    emit DebugLine(description);
    const bool wasConnected = connected_;
    DropTransport();
    connected_ = false;
    connecting_ = false;
    // No retry is armed here; the owner starts one through Reconnect.
    if (wasConnected) {
        emit ConnectionLost(description);
        return;
    }
    if (!RetryCanHelp(failure)) {
        // A refused login, an untrusted host key or admin socket, a missing program or a user
        // outside the admin group stay so until the administrator acts: say it once and stop.
        retry_.stop();
        reconnecting_ = false;
        emit ConnectFailed(failure, description, bridge);
        return;
    }
    // For a busy server the first attempt reports ConnectFailed and then sets reconnecting_; the
    // second, 1000 ms after that failure by default, finds it set, reports nothing and arms the
    // timer again.
    if (!reconnecting_) emit ConnectFailed(failure, description, bridge);
    // Another manager holds the server: try again until it lets go.
    if (failure == AdminFailure::Busy) reconnecting_ = true;
    if (reconnecting_) retry_.start();
}

}  // namespace vnt::manager
