// SPDX-License-Identifier: GPL-3.0-or-later
// The service's part in damaged client lists: noting the damage when a list is loaded, telling
// the log and the manager, and the administrator's acknowledgement.
#include "server/service/VantorService.h"
#include "wire/ClientListDamageWords.h"

namespace vnt {
namespace {

// Builds the answer to an acknowledgement request: the command's own word, a colon, then the
// outcome.
std::string AckReply(std::string_view outcome) {
    return std::string(admin::kAcknowledgeDamage) + ":" + std::string(outcome);
}

}  // namespace

// Reads the list of damaged files anew at each call, so the message gives the state at the time it
// is sent.
std::string VantorService::DamagedListsMessage() const {
    return std::string(admin::kDamagedLists) + ":" + JoinDamagedLists(listDamage_.Files());
}

void VantorService::LoadListDamage() {
    if (listDamage_.Load(paths_.DataFolder())) LogListDamage();
}

void VantorService::NoteListDamage(const std::string& fileName) {
    try {
        // When Note returns false, neither the log nor the manager hears of this file.
        if (!listDamage_.Note(paths_.DataFolder(), fileName)) return;
    } catch (const std::exception& e) {
        // A failed record does not end the method: the warning and the message to the manager
        // below still go out.
        WriteLog(std::string("Could not record the damage of the client lists: ") + e.what(),
                 LogKind::Error);
    }
    LogListDamage();
    NotifyManager(DamagedListsMessage());
}

void VantorService::LogListDamage() {
    WriteLog("Client lists damaged (" + JoinDamagedLists(listDamage_.Files()) +
                 "): new clients get no write or configuration access until an administrator "
                 "acknowledges the damage (vntadmin acknowledge-damage, or the Client Manager)",
             LogKind::Warning);
}

// Has three outcomes, each with its own reply: an exception, nothing to acknowledge, or success.
// Only success tells the manager.
std::string VantorService::AcknowledgeListDamage() {
    std::vector<std::string> acknowledged;
    try {
        acknowledged = listDamage_.Acknowledge(paths_.DataFolder());
    } catch (const std::exception& e) {
        WriteLog(std::string("Could not acknowledge the damage of the client lists: ") + e.what(),
                 LogKind::Error);
        // The exception's text follows the outcome word, so whoever asked sees the reason as well
        // as the log.
        return AckReply(std::string(admin::kAcknowledgeFailed) + e.what());
    }
    if (acknowledged.empty()) return AckReply(admin::kNothingDamaged);
    WriteLog("Damage of the client lists acknowledged (" + JoinDamagedLists(acknowledged) +
             "): new clients get the default rights again");
    // Sent after Acknowledge has returned, so the manager gets the list as it stands afterwards,
    // not the names just acknowledged.
    NotifyManager(DamagedListsMessage());
    return AckReply(admin::kAcknowledged);
}

}  // namespace vnt
