// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A transport for tests: the test delivers the server's bytes and failures, and reads back
// the messages the manager wrote (decoded from their wire form).
#include <QList>
#include <QPointer>
#include <QStringList>

#include "common/PipeFrame.h"
#include "manager/core/AdminConnection.h"
#include "manager/core/AdminTransport.h"

namespace vnt::manager::test {

class FakeTransport final : public AdminTransport {
    Q_OBJECT
  public:
    void Open() override { ++opened; }
    void Write(const QByteArray& bytes) override {
        std::string frame = FromPipeUtf16(bytes.toStdString());
        if (frame.ends_with('\n')) frame.pop_back();
        written << QString::fromStdString(DecodePipeFrame(frame));
    }
    void Close() override { closed = true; }
    AdminCodec::HandshakeForm Form() const override { return AdminCodec::HandshakeForm::Message; }

    void Deliver(const QByteArray& bytes) { emit Received(bytes); }
    void Fail(AdminFailure failure, const QString& why) { emit Failed(failure, why); }

    int opened = 0;
    bool closed = false;
    QStringList written;
};

// Makes FakeTransports and keeps track of them, newest last.
struct FakeTransports {
    AdminConnection::TransportFactory Factory() {
        return [this](const QString& server) {
            servers << server;
            auto* transport = new FakeTransport;
            made << transport;
            return transport;
        };
    }
    FakeTransport* Last() const { return made.isEmpty() ? nullptr : made.last().data(); }

    QList<QPointer<FakeTransport>> made;
    QStringList servers;
};

// The bytes of frames the server sends.
inline QByteArray ServerFrames(const QStringList& messages) {
    std::string bytes;
    for (const QString& message : messages) bytes += EncodePipeFrame(message.toStdString());
    return QByteArray::fromStdString(bytes);
}

}  // namespace vnt::manager::test
