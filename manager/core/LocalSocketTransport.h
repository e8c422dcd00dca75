// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The admin socket on this computer: a non-blocking SOCK_SEQPACKET connection watched by
// socket notifiers. Each received socket message is passed on whole; each written message is
// one socket message, held back while the socket's buffer is full. Main thread only.
#include <QSocketNotifier>
#include <deque>
#include <filesystem>

#include "adminsocket/FdIo.h"
#include "manager/core/AdminTransport.h"

namespace vnt::manager {

class LocalSocketTransport final : public AdminTransport {
    Q_OBJECT
  public:
    explicit LocalSocketTransport(std::filesystem::path path, QObject* parent = nullptr);
    ~LocalSocketTransport() override;

    void Open() override;
    void Write(const QByteArray& bytes) override;
    void Close() override;
    AdminCodec::HandshakeForm Form() const override { return AdminCodec::HandshakeForm::Message; }

  private:
    void Connect();
    void ReadAvailable();
    void WritePending();
    // Ends the connection and reports it once.
    void Fail(AdminFailure failure, const QString& description);

    std::filesystem::path path_;
    UniqueFd fd_;
    // Children of this object; deleted later, as one of them may be the caller of Close.
    QSocketNotifier* readable_ = nullptr;
    QSocketNotifier* writable_ = nullptr;
    std::deque<QByteArray> outbox_;
    bool receivedAny_ = false;
    bool closed_ = false;
};

}  // namespace vnt::manager
