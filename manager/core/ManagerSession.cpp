// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/ManagerSession.h"

#include "manager/core/RecoveryCommands.h"
#include "manager/core/SettingsCommands.h"
#include "manager/core/TextIds.h"

namespace vnt::manager {
namespace {

// Joins the connection, the reply processor, the client list and the shared state through Qt
// signals. Messages go from connection_ to replies_, whose commands come back through SendCommand,
// and StateChanged tells listeners to look at the state again. A new connection starts in
// SetUpConnection, which resets the per-connection fields and asks for the server's state; a lost
// one is cleared by Disconnect and then retried while the server counts as compatible. Actions
// that need the administrator's consent ask through prompts_ before a command is sent.
constexpr int kConnectErrorCaption = 601;

}  // namespace

ManagerSession::ManagerSession(AdminConnection& connection, UserPrompts& prompts,
                               QString ownVersion, QObject* parent)
    : QObject(parent),
      connection_(connection),
      prompts_(prompts),
      ownVersion_(std::move(ownVersion)),
      replies_(state_, clients_, prompts) {
    connect(&connection_, &AdminConnection::Connected, this, &ManagerSession::SetUpConnection);
    connect(&connection_, &AdminConnection::MessagesReceived, &replies_,
            &ReplyProcessor::ProcReply);
    connect(&connection_, &AdminConnection::ConnectionLost, this, &ManagerSession::ConnectionLost);
    connect(&connection_, &AdminConnection::ConnectFailed, this,
            &ManagerSession::ShowConnectFailure);
    connect(&replies_, &ReplyProcessor::CommandReady, this, &ManagerSession::SendCommand);
    connect(&replies_, &ReplyProcessor::DisconnectRequested, this, &ManagerSession::Disconnect);
    // FreePortSearch also depends on this link: it looks for the TCP status whenever StateChanged
    // arrives.
    connect(&replies_, &ReplyProcessor::RepliesHandled, this, &ManagerSession::StateChanged);
    connect(&replies_, &ReplyProcessor::PasswordReported, this, &ManagerSession::PasswordAnswered);
    connect(&connection_, &AdminConnection::DebugLine, this, &ManagerSession::DebugLine);
    connect(&replies_, &ReplyProcessor::DebugLine, this, &ManagerSession::DebugLine);
}

void ManagerSession::ConnectPipe(const QString& server, bool silent) {
    if (connection_.IsConnected()) Disconnect();  // the old server's clients go with it
    // Kept for ShowConnectFailure, which reads it when an attempt fails.
    silent_ = silent;
    connection_.ConnectPipe(server);
    emit StateChanged();
}

void ManagerSession::CancelConnecting() {
    // Set before the cancelling, so that a failure it may report opens no message box.
    silent_ = true;
    connection_.CancelConnecting();
}

void ManagerSession::Disconnect() {
    emit DebugLine(QStringLiteral("DisConnect"));
    connection_.Disconnect();
    // Dropped before the state is cleared, as a reply handled afterwards could bring back data of
    // the old server.
    replies_.DropPending();
    state_.serverIP.clear();
    state_.backups.Clear();
    state_.damagedLists.clear();
    ClearClients();
    emit StateChanged();
}

bool ManagerSession::SendCommand(const QString& command) {
    return connection_.SendCommand(command);
}

void ManagerSession::SendCommands(const QStringList& commands) {
    for (const QString& command : commands) SendCommand(command);
}

void ManagerSession::SendChangedSettings() {
    // Only going from a password to none counts as removal; changing one password into another
    // does not.
    const bool removesPassword = state_.curPass.isEmpty() && !state_.oldSettings.Password.isEmpty();
    // The qualified name reaches the free function; the bare name would find this method.
    SettingsChange change = vnt::manager::SendChangedSettings(state_, ownVersion_);
    // Combined with the earlier value, so that a second change sent before the answer does not
    // forget a removal under way.
    passwordRemovalSent_ = passwordRemovalSent_ || removesPassword;
    emit ServerLogCleared();
    SendCommands(change.commands);
    if (change.restarts) ClearClients();
    emit StateChanged();
}

// Refusals come before the question, and the request is recorded only after a Yes, so a refused or
// declined restore leaves no trace in the state.
void ManagerSession::RestoreBackup(BackupRecord backup) {
    // Asking makes sense only when the server can carry it out.
    if (std::optional<RecoveryMessage> refused =
            RestoreRefusedBeforehand(clients_.EditingBy(), state_.isReadOnly)) {
        prompts_.ShowMessage(refused->caption, refused->text, refused->arguments);
        return;
    }
    const std::optional<QString> command = ConfirmRestore(backup, prompts_);
    if (!command) return;
    // Recorded before the command goes out, so that the request is in place when the answer is
    // handled.
    state_.backups.SetRestoreRequest(backup);
    SendCommand(*command);
}

void ManagerSession::ReleaseEditLock() {
    if (const std::optional<QString> command = ConfirmRelease(clients_, prompts_))
        SendCommand(*command);
}

void ManagerSession::ClearClients() {
    clients_.ClearClients();
    // Keeps the count in the state in step with the emptied list.
    SetClCount(state_, 0);
}

void ManagerSession::SetUpConnection() {
    lastFailure_ = {};
    // A removal sent over an earlier connection gets no answer on this one; a flag left set would
    // tie the notice to an unrelated password report.
    passwordRemovalSent_ = false;
    state_.curServer = connection_.CurrentServer();
    state_.isStartFinished = false;
    state_.isCompatible = true;
    emit ServerLogCleared();
    SendCommands(RequestServerState(state_, ownVersion_));
    emit StateChanged();
}

void ManagerSession::ConnectionLost() {
    Disconnect();
    // The background reconnection is silent; the only failure it reports is one that retrying
    // cannot fix (a refused login, say), and that the user must see.
    silent_ = false;
    // Disconnect leaves isCompatible as it was, so this still tells about the server just lost. An
    // incompatible one is not tried again.
    if (state_.isCompatible) connection_.Reconnect();
}

void ManagerSession::ShowConnectFailure(AdminFailure failure, const QString& description,
                                        const std::optional<BridgeFailure>& bridge) {
    // Filled in for silent attempts too, and StateChanged follows below, so listeners learn of a
    // failure that opened no message box.
    lastFailure_ =
        Describe(failure, description, connection_.CurrentServer() == QLatin1String("."), bridge);
    if (!silent_) {
        // A failure without a text number of its own is shown with the description that came with
        // it.
        if (lastFailure_.text)
            prompts_.ShowMessage(kConnectErrorCaption, lastFailure_.text, lastFailure_.arguments);
        else
            prompts_.ShowError(kConnectErrorCaption, description);
    }
    emit StateChanged();
}

ConnectFailureMessage ManagerSession::Describe(AdminFailure failure, const QString& description,
                                               bool local,
                                               const std::optional<BridgeFailure>& bridge) const {
    // The account is looked up at each failure, so a changed group on the socket shows in the next
    // message.
    return DescribeConnectFailure(failure, description, local, LocalAccountFor(localSocket_),
                                  bridge);
}

// The exchange clears the flag at the first answer, whatever it says, so one removal gives at most
// one notice. If the server still reports a password, nothing is shown.
void ManagerSession::PasswordAnswered() {
    // The server answers "setpass:" with the password it now has.
    if (!std::exchange(passwordRemovalSent_, false) || !state_.curPass.isEmpty()) return;
    prompts_.ShowMessage(TextId::NoticeCaption, TextId::PasswordRemoved);
}

}  // namespace vnt::manager
