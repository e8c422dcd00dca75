// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small HTTP server and an HTTP proxy on 127.0.0.1 for the update check's tests. Both read one
// request per connection and record it; the server answers with what the test set, the proxy
// checks Proxy-Authorization and forwards to a server on 127.0.0.1.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

struct SeenRequest {
    QByteArray target;                      // as on the request line
    QHash<QByteArray, QByteArray> headers;  // names in lower case
};

class LoopbackHttpBase : public QObject {
    Q_OBJECT

  public:
    LoopbackHttpBase();
    quint16 Port() const { return server_.serverPort(); }
    QList<SeenRequest> requests;

  protected:
    virtual void Respond(QTcpSocket* socket, const SeenRequest& request) = 0;

  private:
    void Accept();
    QTcpServer server_;
};

class LoopbackWebServer : public LoopbackHttpBase {
    Q_OBJECT

  public:
    QUrl Url(const QString& path) const;
    int status = 200;
    QByteArray body;
    bool sendLength = true;
    bool silent = false;  // takes the request and never answers

  protected:
    void Respond(QTcpSocket* socket, const SeenRequest& request) override;
};

class LoopbackProxy : public LoopbackHttpBase {
    Q_OBJECT

  public:
    // expectedAuthorization: the Proxy-Authorization value required; empty for none.
    explicit LoopbackProxy(QByteArray expectedAuthorization = {})
        : expectedAuthorization_(std::move(expectedAuthorization)) {}

  protected:
    void Respond(QTcpSocket* socket, const SeenRequest& request) override;

  private:
    QByteArray expectedAuthorization_;
};

// A port on 127.0.0.1 where nothing listens.
quint16 ClosedPort();
