// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Acts on every reply and notice of the server. Decoded messages of one received chunk are
// looked up by keyword in the reply table and queued with their payload; the queue is handled
// later from the event loop, in arrival order, each payload by its code's handler, which
// changes ManagerState and the client list and may ask the user through UserPrompts.
//
// A burst of messages is handled in one go (up to a time budget per event-loop turn, so the
// loop stays responsive), with the client list in one batch, and ends with one RepliesHandled
// signal: the window recomputes its controls once per burst, not once per message.
// Main thread only; handlers never throw.
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <string>

#include "manager/core/ClientListModel.h"
#include "manager/core/ManagerState.h"
#include "manager/core/RecoveryCommands.h"
#include "manager/core/UserPrompts.h"
#include "wire/ReplyTable.h"

namespace vnt::manager {

class ReplyProcessor : public QObject {
    Q_OBJECT
  public:
    ReplyProcessor(ManagerState& state, ClientListModel& clients, UserPrompts& prompts,
                   QObject* parent = nullptr);

    // Queues the messages of one received chunk (unknown keywords are dropped) and schedules
    // their handling.
    void ProcReply(const std::vector<std::string>& messages);
    // Handles every queued message now (tests, and the end of a connection's life).
    void HandlePending();
    // Forgets queued messages: they belong to a connection that has ended.
    void DropPending() { pending_.clear(); }
    size_t PendingCount() const { return pending_.size(); }
    // Statistics collection switched on or off; sends "setdostats:" when it changed.
    void SetDoStats(bool flag);
    // How long one event-loop turn may spend handling messages.
    void SetTimeBudget(std::chrono::milliseconds budget) { budget_ = budget; }

  signals:
    // A burst of messages has been handled: recompute the controls.
    void RepliesHandled();
    // A command to send to the server.
    void CommandReady(const QString& command);
    // The server is incompatible: end the connection (and do not reconnect).
    void DisconnectRequested();
    void LogLineAdded(const QString& line);
    // Statistics switched; when off, the window hides the time and money columns.
    void DoStatsChanged(bool on);
    void DebugLine(const QString& line);
    // The server told its password (at the start, and after every change of settings).
    void PasswordReported();

  private:
    struct Pending {
        ReplyCode code;
        QString payload;
    };

    void Schedule();
    void RunScheduled();
    // Handles one message; false when it asks for no update of the controls.
    bool Handle(ReplyCode code, const QString& payload);
    void HandleFileStats(const QString& payload);
    void HandleFileFreshness(const QString& payload);
    void HandleRestoreAnswer(const QString& payload);
    void HandleReleaseAnswer(const QString& payload);
    void Report(const RecoveryMessage& message);
    void HandleSetFile(const QString& payload);
    void HandleVersion(const QString& payload);
    void HandleIncompatible(int messageText);
    void HandleNcClient(const QString& address);
    bool HandleStats(const QString& payload);
    void HandlePassMode(const QString& payload);
    bool HandleConfigErr();

    ManagerState& state_;
    ClientListModel& clients_;
    UserPrompts& prompts_;
    std::deque<Pending> pending_;
    bool scheduled_ = false;
    std::chrono::milliseconds budget_{20};
};

}  // namespace vnt::manager
