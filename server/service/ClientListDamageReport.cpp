// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/ClientListDamageReport.h"

#include <vector>

#include "server/service/ManagerQueue.h"
#include "server/service/ServerLog.h"
#include "server/service/ServerPaths.h"
#include "wire/ClientListDamageWords.h"

namespace vnt {
namespace {

std::string AckReply(std::string_view outcome) {
    return std::string(admin::kAcknowledgeDamage) + ":" + std::string(outcome);
}

}  // namespace

ClientListDamageReport::ClientListDamageReport(const ServerPaths& paths, ServerLog& log,
                                               ManagerQueue& manager)
    : paths_(paths), log_(log), manager_(manager) {}

// Always carries the full current list. After an acknowledgement nothing follows the colon, which
// tells the manager that the damage is over.
std::string ClientListDamageReport::Message() const {
    return std::string(admin::kDamagedLists) + ":" + JoinDamagedLists(damage_.Files());
}

void ClientListDamageReport::Load() {
    if (damage_.Load(paths_.DataFolder())) LogDamage();
}

// A list already noted returns early, so repeated damage of one list is neither logged nor sent
// again.
void ClientListDamageReport::Note(const std::string& fileName) {
    try {
        if (!damage_.Note(paths_.DataFolder(), fileName)) return;
    } catch (const std::exception& e) {
        // A failed marker write does not end the method: the name is noted in memory and the
        // restriction holds, so the warning and the message below must still go out.
        log_.WriteLog(std::string("Could not record the damage of the client lists: ") + e.what(),
                      LogKind::Error);
    }
    LogDamage();
    manager_.Notify(Message());
}

void ClientListDamageReport::LogDamage() {
    log_.WriteLog("Client lists damaged (" + JoinDamagedLists(damage_.Files()) +
                      "): new clients get no write or configuration access until an "
                      "administrator acknowledges the damage (vntadmin acknowledge-damage, or "
                      "the Client Manager)",
                  LogKind::Warning);
}

// Every path returns a reply for the administrator, and an exception from removing the marker
// becomes one too.
std::string ClientListDamageReport::Acknowledge() {
    // Keeps the names for the log line, because damage_ no longer holds them after a successful
    // acknowledgement.
    std::vector<std::string> acknowledged;
    try {
        acknowledged = damage_.Acknowledge(paths_.DataFolder());
    } catch (const std::exception& e) {
        log_.WriteLog(
            std::string("Could not acknowledge the damage of the client lists: ") + e.what(),
            LogKind::Error);
        // The state is unchanged here, so the manager gets no new message and the administrator
        // can try again.
        return AckReply(std::string(admin::kAcknowledgeFailed) + e.what());
    }
    if (acknowledged.empty()) return AckReply(admin::kNothingDamaged);
    log_.WriteLog("Damage of the client lists acknowledged (" + JoinDamagedLists(acknowledged) +
                  "): new clients get the default rights again");
    // Sent after the state has ended, because Message() reads it at the moment of the call.
    manager_.Notify(Message());
    return AckReply(admin::kAcknowledged);
}

}  // namespace vnt
