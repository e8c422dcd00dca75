// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/LocalSocketTransport.h"

#include <sys/socket.h>

#include <QTimer>
#include <cerrno>
#include <cstring>

#include "adminsocket/SocketChannel.h"

namespace vnt::manager {
namespace {

// Carries whole admin messages over one socket, driven by two notifiers in the event loop. Open
// schedules Connect, which creates the notifiers; after that ReadAvailable emits each message it
// takes, while Write puts messages into outbox_ and WritePending sends as many as the socket
// accepts. Errors from connecting or reading end in Fail, which closes before it reports. closed_
// is never reset, so an object serves for one connection only.
constexpr int kMessagesPerWakeUp = 64;

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

LocalSocketTransport::LocalSocketTransport(std::filesystem::path path, QObject* parent)
    : AdminTransport(parent), path_(std::move(path)) {}

LocalSocketTransport::~LocalSocketTransport() {
    Close();
}

void LocalSocketTransport::Open() {
    // Connecting from the event loop lets Open return before Failed can be emitted. With this
    // object as context, the call is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, &LocalSocketTransport::Connect);
}

void LocalSocketTransport::Connect() {
    // Close may have been called between Open and this call.
    if (closed_) return;
    try {
        fd_ = ConnectAdminSocket(path_, true);
    } catch (const AdminError& error) {
        Fail(error.Failure(), QString::fromStdString(error.what()));
        return;
    }
    readable_ = new QSocketNotifier(fd_.Get(), QSocketNotifier::Read, this);
    connect(readable_, &QSocketNotifier::activated, this, &LocalSocketTransport::ReadAvailable);
    writable_ = new QSocketNotifier(fd_.Get(), QSocketNotifier::Write, this);
    // A socket with room is writable nearly all the time, so an enabled notifier would keep waking
    // the event loop. WritePending enables it only while messages wait.
    writable_->setEnabled(false);
    connect(writable_, &QSocketNotifier::activated, this, &LocalSocketTransport::WritePending);
}

void LocalSocketTransport::ReadAvailable() {
    // A bounded number per wake-up: the notifier fires again while messages wait, and the
    // event loop serves everything else in between.
    for (int read = 0; read < kMessagesPerWakeUp && !closed_; ++read) {
        // Peeking with MSG_TRUNC gives the full length of the next message without taking it. The
        // buffer can then be made to fit; one too short would lose the rest of the message.
        ssize_t length = ::recv(fd_.Get(), nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (length < 0 && errno == EINTR) continue;
        if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (length < 0) return Fail(AdminFailure::ConnectionLost, SystemText(errno));
        if (length == 0) {
            if (!receivedAny_)
                return Fail(AdminFailure::NotAllowed,
                            tr("the server closed the connection without a handshake: this user "
                               "is not allowed to administer it"));
            return Fail(AdminFailure::ConnectionLost, tr("the server closed the connection"));
        }
        QByteArray bytes(length, Qt::Uninitialized);
        length = ::recv(fd_.Get(), bytes.data(), static_cast<size_t>(bytes.size()), MSG_DONTWAIT);
        if (length <= 0) continue;  // gone between peek and read: the next peek tells why
        bytes.truncate(length);
        receivedAny_ = true;
        // A receiver may call Close from here, which is why the loop tests closed_ before it
        // touches the descriptor again.
        emit Received(bytes);
    }
}

void LocalSocketTransport::Write(const QByteArray& bytes) {
    if (closed_ || !fd_.Valid()) return;
    // Goes through the queue even when the socket has room, so that it cannot overtake messages
    // still waiting.
    outbox_.push_back(bytes);
    WritePending();
}

void LocalSocketTransport::WritePending() {
    while (!outbox_.empty()) {
        const QByteArray& next = outbox_.front();
        // A SOCK_SEQPACKET message is sent whole or not at all, so no remainder has to be kept.
        // MSG_NOSIGNAL turns the SIGPIPE of a closed connection into an error code.
        ssize_t sent = ::send(fd_.Get(), next.constData(), static_cast<size_t>(next.size()),
                              MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // Other write errors are not reported here: the reading side sees the connection end.
        outbox_.pop_front();
    }
    if (writable_) writable_->setEnabled(!outbox_.empty());
}

void LocalSocketTransport::Close() {
    closed_ = true;
    // The notifiers stop before the descriptor is closed, as they must not watch a number that the
    // system may hand out again.
    for (QSocketNotifier** notifier : {&readable_, &writable_}) {
        if (!*notifier) continue;
        (*notifier)->setEnabled(false);
        (*notifier)->deleteLater();
        *notifier = nullptr;
    }
    outbox_.clear();
    fd_.Reset();
}

void LocalSocketTransport::Fail(AdminFailure failure, const QString& description) {
    if (closed_) return;
    // Closing first sets closed_, so a receiver of Failed finds the connection ended, and a second
    // Fail returns early.
    Close();
    emit Failed(failure, description);
}

}  // namespace vnt::manager
