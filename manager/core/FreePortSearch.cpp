// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/FreePortSearch.h"

#include "wire/AdminWords.h"

namespace vnt::manager {
namespace {

// Steps through the ports by sending one command at a time and waiting for the session's
// StateChanged signal or a single-shot timer. Start notes the busy port and calls TryNext, which
// either sends the next port and arms the timer or finishes through End; StatusArrived and the
// time-out both lead back into TryNext. The session's state is shared with the reply handling, so
// gotTCPMessage has to be cleared before each command, or an old status would pass for the new
// answer.
constexpr std::chrono::milliseconds kStatusTimeout{5000};
constexpr int kHighestPort = 65535;

}  // namespace

FreePortSearch::FreePortSearch(ManagerSession& session, QObject* parent)
    : QObject(parent), session_(session) {
    statusTimer_.setSingleShot(true);
    statusTimer_.setInterval(kStatusTimeout);
    connect(&statusTimer_, &QTimer::timeout, this, &FreePortSearch::TryNext);
    connect(&session_, &ManagerSession::StateChanged, this, &FreePortSearch::StatusArrived);
}

void FreePortSearch::Start(int busyPort) {
    // The search counts up from the busy port: with 1037 busy, the first trial is 1038.
    busyPort_ = tried_ = busyPort;
    running_ = true;
    TryNext();
}

void FreePortSearch::Cancel() {
    if (running_) End();
}

void FreePortSearch::StatusArrived() {
    // A lost connection ends the wait as the server's answer does.
    const bool answered = session_.State().gotTCPMessage || !session_.IsConnected();
    if (running_ && Waiting() && answered) {
        statusTimer_.stop();
        TryNext();
    }
}

void FreePortSearch::TryNext() {
    if (!running_) return;
    ManagerState& state = session_.State();
    // Past the highest port there is nothing left to try.
    if (state.tcpOk || !session_.IsConnected() || tried_ >= kHighestPort) {
        // tcpOk while tried_ is still the busy port means that no other port was tried, which is
        // not a find.
        const bool found = state.tcpOk && tried_ != busyPort_;
        End();
        emit Finished(found);
        return;
    }
    ++tried_;
    state.gotTCPMessage = false;
    statusTimer_.start();
    session_.SendCommand(admin::kSetPort + QString::number(tried_));
    state.oldSettings.tcpPort = tried_;
    emit Trying(tried_);
}

void FreePortSearch::End() {
    // Cleared first, so that StatusArrived and TryNext ignore whatever the commands below set off.
    running_ = false;
    statusTimer_.stop();
    session_.SendCommand(admin::kSetPort + QString::number(busyPort_));
    session_.State().oldSettings.tcpPort = busyPort_;
}

}  // namespace vnt::manager
