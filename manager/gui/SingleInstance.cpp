// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/SingleInstance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace vnt::manager {
namespace {

// A start first acts as a client: it connects to the named local socket and writes one line, and
// success means another process already holds the place. Otherwise it clears the name and listens
// itself. From then on a connection whose first line equals the request below raises
// raiseRequested. The newline belongs to the request, as the reader waits for a complete line
// before it compares.
const QByteArray kRaiseRequest = "raise\n";
constexpr int kAnswerTimeoutMs = 1000;

}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::ReadRequest);
}

QString SingleInstance::DefaultName() {
    const QString name = "vntmanager-" + QString::number(getuid());
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

bool SingleInstance::Claim() {
    // Ask before removing: taking away the socket of a living instance would leave later starts
    // unable to reach it.
    if (AskRunningInstance()) return false;
    QLocalServer::removeServer(name_);  // left by an instance that crashed
    if (server_.listen(name_)) return true;
    // Another start won the race between our question and our listening: it is the one.
    return !AskRunningInstance();
}

bool SingleInstance::AskRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kAnswerTimeoutMs)) return false;
    socket.write(kRaiseRequest);
    // True tells that the request was written, not that the window has been raised.
    return socket.waitForBytesWritten(kAnswerTimeoutMs);
}

void SingleInstance::ReadRequest() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) return;
            if (socket->readLine() == kRaiseRequest) emit raiseRequested();
            socket->disconnectFromServer();
        });
    }
}

}  // namespace vnt::manager
