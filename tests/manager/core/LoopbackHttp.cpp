// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/manager/core/LoopbackHttp.h"

#include <QTcpSocket>
#include <optional>

namespace {

std::optional<SeenRequest> ParseRequest(const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() != 3) return std::nullopt;
    SeenRequest request;
    request.target = first[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Splitting at the first colon keeps later ones in the value: "Host: a:80" is stored as
        // "host" with "a:80". Lines without a name are skipped.
        if (colon > 0) {
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
        }
    }
    return request;
}

void SendAndClose(QTcpSocket* socket, const QByteArray& bytes) {
    socket->write(bytes);
    // Qt closes only after the pending bytes are written, so the reply is not cut off.
    socket->disconnectFromHost();
}

}  // namespace

LoopbackHttpBase::LoopbackHttpBase() {
    if (!server_.listen(QHostAddress::LocalHost, 0)) qFatal("cannot listen on 127.0.0.1");
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpBase::Accept);
}

void LoopbackHttpBase::Accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Later bytes on the same connection must not record or answer a second request.
            if (socket->property("seen").toBool()) return;
            // A request can arrive in pieces, so the part read so far is kept on the socket
            // itself.
            QByteArray head = socket->property("head").toByteArray() + socket->readAll();
            socket->setProperty("head", head);
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0) return;
            socket->setProperty("seen", true);
            if (auto request = ParseRequest(head.left(end))) {
                requests << *request;
                Respond(socket, *request);
            }
        });
    }
}

QUrl LoopbackWebServer::Url(const QString& path) const {
    return QUrl(QString("http://127.0.0.1:%1/%2").arg(Port()).arg(path));
}

void LoopbackWebServer::Respond(QTcpSocket* socket, const SeenRequest&) {
    // The request is already recorded and the connection stays open, so the client has to end the
    // wait itself.
    if (silent) return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nConnection: close\r\n";
    // Without this header the client learns where the body ends only from the close.
    if (sendLength) head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    SendAndClose(socket, head + "\r\n" + body);
}

void LoopbackProxy::Respond(QTcpSocket* socket, const SeenRequest& request) {
    // A missing header reads as empty, so it matches the default expectation; with that default, a
    // client that does send credentials gets 407.
    if (request.headers.value("proxy-authorization") != expectedAuthorization_) {
        SendAndClose(socket,
                     "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                     "realm=\"test\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    // Proxy clients send an absolute URL as the target; a bare path has no host and ends in the
    // 502 below.
    const QUrl target(QString::fromLatin1(request.target));
    if (target.host() != "127.0.0.1") {  // this proxy only ever reaches loopback
        SendAndClose(socket, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // As a child of the client socket, the upstream connection is deleted with it.
    auto* upstream = new QTcpSocket(socket);
    connect(upstream, &QTcpSocket::connected, upstream, [upstream, target] {
        upstream->write(
            "GET " + target.path(QUrl::FullyEncoded).toLatin1() + '?' +
            target.query(QUrl::FullyEncoded).toLatin1() +
            " HTTP/1.0\r\nHost: 127.0.0.1\r\nVia: 1.0 loopback-proxy\r\nConnection: close\r\n\r\n");
    });
    connect(upstream, &QTcpSocket::readyRead, socket,
            [upstream, socket] { socket->write(upstream->readAll()); });
    connect(upstream, &QTcpSocket::disconnected, socket,
            [socket] { socket->disconnectFromHost(); });
    upstream->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(target.port()));
}

quint16 ClosedPort() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port, whose number is read before the close resets it.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
