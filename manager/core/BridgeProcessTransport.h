// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The admin socket of another computer through the pipe bridge: ssh (or $VANTOR_SSH) runs
// "vntserver pipe-bridge" there, and its standard input and output carry the manager's bytes.
// The handshake arrives as a line. When the process ends before sending anything, its exit
// code and its error output tell why (ClassifyBridgeEnd), as a kind and in words that say what
// to do.
// Main thread.
#include <QProcess>
#include <QStringList>
#include <string>
#include <vector>

#include "manager/core/AdminTransport.h"

namespace vnt::manager {

class BridgeProcessTransport final : public AdminTransport {
    Q_OBJECT
  public:
    // command: the program and its arguments (SshBridgeCommand of the destination, the
    // "[user@]host" it reaches).
    BridgeProcessTransport(std::vector<std::string> command, std::string destination,
                           QObject* parent = nullptr);
    ~BridgeProcessTransport() override;

    void Open() override;
    void Write(const QByteArray& bytes) override;
    void Close() override;
    AdminCodec::HandshakeForm Form() const override { return AdminCodec::HandshakeForm::Line; }

  private:
    void Start();
    void ReadOutput();
    void ReadErrors();
    void Ended(int exitCode, QProcess::ExitStatus status);
    void StartFailed(QProcess::ProcessError error);
    void Fail(AdminFailure failure, const QString& description,
              const std::optional<BridgeFailure>& bridge = std::nullopt);

    QString program_;
    QStringList arguments_;
    std::string destination_;
    QProcess process_;
    QByteArray errors_;  // the end of what the process wrote to standard error
    bool receivedAny_ = false;
    bool closed_ = false;
};

}  // namespace vnt::manager
