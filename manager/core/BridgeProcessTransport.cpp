// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/BridgeProcessTransport.h"

#include <QTimer>

#include "client/admin/BridgeFailure.h"

namespace vnt::manager {
namespace {

// Runs a command as a child process and turns its output and its end into the transport's signals.
// ReadOutput passes bytes on, while ReadErrors keeps error output for Ended to classify. Reported
// endings go through Fail, which closes before it emits, so closed_ lets at most one failure out.
constexpr qsizetype kKeptErrorBytes = 4096;

}  // namespace

BridgeProcessTransport::BridgeProcessTransport(std::vector<std::string> command,
                                               std::string destination, QObject* parent)
    : AdminTransport(parent), destination_(std::move(destination)), process_(this) {
    // The command must not be empty: front() has no defined result then.
    program_ = QString::fromStdString(command.front());
    for (size_t at = 1; at < command.size(); ++at)
        arguments_ << QString::fromStdString(command[at]);
    connect(&process_, &QProcess::readyReadStandardOutput, this,
            &BridgeProcessTransport::ReadOutput);
    connect(&process_, &QProcess::readyReadStandardError, this,
            &BridgeProcessTransport::ReadErrors);
    connect(&process_, &QProcess::finished, this, &BridgeProcessTransport::Ended);
    connect(&process_, &QProcess::errorOccurred, this, &BridgeProcessTransport::StartFailed);
}

BridgeProcessTransport::~BridgeProcessTransport() {
    Close();
}

void BridgeProcessTransport::Open() {
    // Deferred to the event loop, so a failed start is not signalled from inside Open.
    QTimer::singleShot(0, this, &BridgeProcessTransport::Start);
}

void BridgeProcessTransport::Start() {
    // Close may have been called since Open.
    if (!closed_) process_.start(program_, arguments_);
}

void BridgeProcessTransport::ReadOutput() {
    QByteArray bytes = process_.readAllStandardOutput();
    if (closed_ || bytes.isEmpty()) return;
    receivedAny_ = true;
    emit Received(bytes);
}

void BridgeProcessTransport::ReadErrors() {
    errors_ += process_.readAllStandardError();
    // Keeps the newest bytes: 4000 held and 200 added make 4200, and the oldest 104 go.
    if (errors_.size() > kKeptErrorBytes) errors_ = errors_.right(kKeptErrorBytes);
}

void BridgeProcessTransport::Ended(int exitCode, QProcess::ExitStatus status) {
    // Output still buffered must be delivered first, as it also decides receivedAny_ below.
    ReadOutput();
    ReadErrors();
    if (receivedAny_)
        return Fail(AdminFailure::ConnectionLost, tr("the connection to the server ended"));
    std::optional<int> code;
    // After a crash the exit code means nothing, so it stays empty.
    if (status == QProcess::NormalExit) code = exitCode;
    const BridgeFailure why = ClassifyBridgeEnd(destination_, code, errors_.toStdString());
    // The window tells a plain NoServer as "no server found"; a host it cannot reach is shown
    // with the words that say why.
    const bool unreachable = why.kind == BridgeFailureKind::Unreachable;
    Fail(unreachable ? AdminFailure::ConnectionLost : why.failure,
         QString::fromStdString(why.message), why);
}

void BridgeProcessTransport::StartFailed(QProcess::ProcessError error) {
    // A process that never started sends no finished signal, so Ended would not report it; a crash
    // does reach Ended.
    if (error == QProcess::FailedToStart)
        Fail(AdminFailure::NoServer,
             tr("cannot start %1: %2").arg(program_, process_.errorString()));
}

void BridgeProcessTransport::Write(const QByteArray& bytes) {
    if (!closed_ && process_.state() != QProcess::NotRunning) process_.write(bytes);
}

void BridgeProcessTransport::Close() {
    if (closed_) return;
    closed_ = true;
    // Must precede the kill: waitForFinished can emit finished, which would run Ended from inside
    // Close.
    process_.disconnect(this);
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    process_.kill();
    process_.waitForFinished(1000);
}

void BridgeProcessTransport::Fail(AdminFailure failure, const QString& description,
                                  const std::optional<BridgeFailure>& bridge) {
    if (closed_) return;
    Close();
    emit Failed(failure, description, bridge);
}

}  // namespace vnt::manager
