// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ties the manager's core together as its window does: the connection, the reply processor,
// the state and the client list. It sends the initial queries at every connection, ends the
// connection when the server is incompatible, clears the client list on every disconnect,
// reconnects in the background after a lost connection (unless the server was found
// incompatible), and sends the edited settings. The window shows what StateChanged announces
// and passes the administrator's actions in. Main thread only.
#include <QObject>
#include <QString>
#include <filesystem>

#include "manager/core/AdminConnection.h"
#include "manager/core/ClientListModel.h"
#include "manager/core/ConnectFailureMessage.h"
#include "manager/core/ManagerState.h"
#include "manager/core/ReplyProcessor.h"
#include "manager/core/UserPrompts.h"

namespace vnt::manager {

class ManagerSession : public QObject {
    Q_OBJECT
  public:
    // ownVersion: the manager's version text, told to the server at every connection.
    ManagerSession(AdminConnection& connection, UserPrompts& prompts, QString ownVersion,
                   QObject* parent = nullptr);

    // Connects to the server location; with silent false, a failure is shown to the user.
    void ConnectPipe(const QString& server, bool silent);
    // Ends the attempt of ConnectPipe, silently.
    void CancelConnecting();
    bool IsConnecting() const { return connection_.IsConnecting(); }
    // The admin socket that "." reaches: its group is the one a refused user must join.
    void SetLocalSocket(std::filesystem::path socket) { localSocket_ = std::move(socket); }
    void Disconnect();
    bool SendCommand(const QString& command);
    void SendCommands(const QStringList& commands);
    // The Update button: sends the edited settings that changed.
    void SendChangedSettings();
    // Asks whether to put the backup in place of the phrase file; on Yes asks the server to.
    // Takes its own copy: replies handled while the question is open may renew the list.
    void RestoreBackup(BackupRecord backup);
    // Asks whether to release the edit lock of the client that holds it; on Yes asks the
    // server to release it from that client only.
    void ReleaseEditLock();
    // Empties the client list and its count.
    void ClearClients();
    bool IsConnected() const { return connection_.IsConnected(); }
    // Why the last attempt to connect failed (what to do about it, for a remote server), also
    // after a silent one; empty once connected.
    QString LastConnectFailure() const { return lastFailure_.description; }
    // What to tell the administrator about a failure at a location (this computer or not).
    ConnectFailureMessage Describe(AdminFailure failure, const QString& description, bool local,
                                   const std::optional<BridgeFailure>& bridge = {}) const;
    // The same as the message the administrator is shown.
    const ConnectFailureMessage& LastConnectFailureMessage() const { return lastFailure_; }

    ManagerState& State() { return state_; }
    ClientListModel& Clients() { return clients_; }
    ReplyProcessor& Replies() { return replies_; }
    AdminConnection& Connection() { return connection_; }

  signals:
    // Something the window shows changed: recompute the controls.
    void StateChanged();
    // The server log view is to be emptied (its lines are asked for again).
    void ServerLogCleared();
    // A line for the debug trace (connection events and every message received).
    void DebugLine(const QString& line);

  private:
    void SetUpConnection();
    void ConnectionLost();
    void ShowConnectFailure(AdminFailure failure, const QString& description,
                            const std::optional<BridgeFailure>& bridge);
    void PasswordAnswered();

    AdminConnection& connection_;
    UserPrompts& prompts_;
    QString ownVersion_;
    ManagerState state_;
    ClientListModel clients_;
    ReplyProcessor replies_;
    bool silent_ = true;
    ConnectFailureMessage lastFailure_;
    std::filesystem::path localSocket_;
    // "setpass:" with an empty password was sent: its answer tells that it has been removed.
    bool passwordRemovalSent_ = false;
};

}  // namespace vnt::manager
