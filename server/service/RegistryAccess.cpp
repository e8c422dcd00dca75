// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/RegistryAccess.h"

#include "server/service/Clock.h"
#include "server/service/DamagedFileCopy.h"
#include "server/service/ManagerQueue.h"
#include "server/service/PhraseFileStore.h"
#include "server/service/ServerLog.h"
#include "server/service/ServerPaths.h"
#include "server/service/ServiceSettings.h"
#include "wire/AdminWords.h"

namespace vnt {
namespace {

const char* Flag(bool value) {
    return value ? "1" : "0";
}

// Loads one of the client lists. A damaged line costs only itself (every one is logged), and
// a file that was not read whole is kept beside it before the next save can replace it. False
// when it was not read whole.
template <class Load>
bool LoadRegistryFile(ServerLog& log, const Clock& clock, const std::filesystem::path& file,
                      Load load) {
    bool readWhole = true;
    try {
        // The loader returns the numbers of the lines it skipped, so an empty result means that
        // the file was read whole.
        for (const int line : load(file)) {
            log.WriteLog("Skipped damaged line " + std::to_string(line) + " of " + file.string(),
                         LogKind::Warning);
            readWhole = false;
        }
    } catch (const std::exception& e) {
        log.WriteLog(std::string("Error reading the client lists: ") + e.what(), LogKind::Error);
        readWhole = false;
    }
    if (readWhole) return true;
    // A try of its own: when the copy fails too, that is logged and the caller still gets false,
    // so the damage is noted either way.
    try {
        log.WriteLog("Damaged file kept as " + KeepDamagedCopy(file, clock.Now()).string(),
                     LogKind::Warning);
    } catch (const std::exception& e) {
        log.WriteLog(std::string("Could not keep the damaged file: ") + e.what(), LogKind::Error);
    }
    return false;
}

}  // namespace

RegistryAccess::RegistryAccess(const ServerPaths& paths, const Clock& clock, ServerLog& log,
                               ManagerQueue& manager, ServiceSettings& settings,
                               PhraseFileStore& phrases)
    : paths_(paths),
      clock_(clock),
      log_(log),
      manager_(manager),
      settings_(settings),
      phrases_(phrases),
      damage_(paths, log, manager) {}

void RegistryAccess::Load() {
    const auto folder = paths_.DataFolder();
    std::vector<std::string> damaged;
    {
        std::unique_lock guard(serverLock_);
        // Set before the lists are read, so that the ID rule is already in force while their
        // entries come in.
        clients_.SetSameUsers(settings_.SameUsers());
        if (!LoadRegistryFile(log_, clock_, folder / kKnownClientsFile,
                              [this](const auto& file) { return clients_.LoadKnownClients(file); }))
            damaged.push_back(kKnownClientsFile);
        if (!LoadRegistryFile(log_, clock_, folder / kBlockListFile,
                              [this](const auto& file) { return clients_.LoadBlockList(file); }))
            damaged.push_back(kBlockListFile);
    }
    // Noted only after the block above has released ServerLock. From then on RightsForNewClient
    // can see the damage through Active().
    for (const std::string& file : damaged) damage_.Note(file);
}

void RegistryAccess::Save() {
    const auto folder = paths_.DataFolder();
    // Shared is enough, as saving only reads the registry. The calling thread must not hold
    // ServerLock in either mode, because a std::shared_mutex cannot be taken twice by one thread.
    std::shared_lock guard(serverLock_);
    try {
        // Both lists share one try: when the known clients cannot be saved, the block list is not
        // written in this round either.
        clients_.SaveKnownClients(folder / kKnownClientsFile);
        clients_.SaveBlockList(folder / kBlockListFile);
    } catch (const std::exception& e) {
        log_.WriteLog(std::string("Failed to save the client lists: ") + e.what(), LogKind::Error);
    }
}

void RegistryAccess::SetSameUsers(int rule) {
    std::unique_lock guard(serverLock_);
    clients_.SetSameUsers(rule);
}

void RegistryAccess::ClearBlockList() {
    std::unique_lock guard(serverLock_);
    clients_.ClearBlockList();
}

NewClientRights RegistryAccess::RightsForNewClient() const {
    // The empty braces give the member defaults, so both rights are false whatever the settings
    // say.
    if (damage_.Active()) return {};
    return {settings_.DefaultWriteAccess(), settings_.DefaultConfigAccess()};
}

void RegistryAccess::ClientToCM_Locked(int index) {
    // Callers may pass a failed lookup's negative index; it sends nothing, as does an entry
    // without an ID.
    if (index < 0 || index >= clients_.Count()) return;
    const std::string id = clients_.IDOf(index);
    if (id.empty()) return;
    const ClientEntry& entry = clients_.Entry(index);
    manager_.Notify(admin::Reply(
        admin::kClientRecord, entry.IP + ";" + Flag(entry.CanWrite) + ";" + Flag(entry.CanConfig) +
                                  ";" + id + ";;" + entry.Version + ";" + entry.TimeSaved + ";" +
                                  entry.MoneySaved + ";" + Flag(entry.Connected) + ";0;"));
}

// Builds the same ten fields as ClientToCM_Locked, with the last one 1 instead of 0. A blocked
// client has no entry to read, so the rights shown are the current defaults and the address,
// version and savings stay empty. With write on and config off by default, the ID "pc7" gives
// ";1;0;pc7;;;;;0;1;". It does not touch the registry and so needs no ServerLock, though
// BlockClient calls it with the lock held.
void RegistryAccess::BlockedClientToCM(std::string_view id) {
    manager_.Notify(
        admin::Reply(admin::kClientRecord, std::string(";") + Flag(settings_.DefaultWriteAccess()) +
                                               ";" + Flag(settings_.DefaultConfigAccess()) + ";" +
                                               std::string(id) + ";;;;;0;1;"));
}

void RegistryAccess::BlockClient(const std::string& id) {
    log_.WriteLog("Blocking client: " + id);
    {
        std::unique_lock guard(serverLock_);
        const int index = clients_.IndexOf(id);
        if (index < 0) {
            log_.WriteLog("Client not found: " + id, LogKind::Warning);
            return;
        }
        // A copy of the ID as the registry holds it, taken while the index is still valid: it is
        // needed for the edit lock and for the record sent after Remove.
        const std::string blockedId = clients_.IDOf(index);
        if (!clients_.Block(index, true)) {
            log_.WriteLog("Could not block client: " + id, LogKind::Error);
        } else {
            // A blocked client must not go on holding the edit lock. The exclusive ServerLock
            // taken above is what allows this check and change as one step.
            if (phrases_.EditingBy() == blockedId) phrases_.SetEditingBy("");
            clients_.Remove(index, true);
            BlockedClientToCM(blockedId);
        }
    }
    // Outside the block because this save also saves the lists, and Save takes ServerLock itself;
    // with the guard still alive the thread would wait for itself. An unknown ID has returned
    // before this point.
    settings_.Save();
}

// The client comes back as a new entry, under the same rule as a new registration.
void RegistryAccess::UnBlockClient(const std::string& id) {
    log_.WriteLog("UnBlocking client: " + id);
    {
        const NewClientRights rights = RightsForNewClient();
        std::unique_lock guard(serverLock_);
        // While a client list counts as damaged, both rights passed here are false, so the client
        // returns without them even if the defaults grant them. A negative index sends no record.
        const int index = clients_.UnBlock(id, rights.write, rights.config);
        if (index >= 0) ClientToCM_Locked(index);
    }
    settings_.Save();
}

bool RegistryAccess::SetClientRight(const std::string& id, Right right, bool granted) {
    {
        std::unique_lock guard(serverLock_);
        const int index = clients_.IndexOf(id);
        if (index < 0) return false;
        // A reference into the registry, so the assignment below changes the stored entry itself;
        // it must not be used once the guard is gone.
        ClientEntry& entry = clients_.Entry(index);
        (right == Right::Write ? entry.CanWrite : entry.CanConfig) = granted;
    }
    settings_.Save();
    return true;
}

void RegistryAccess::RemoveClient(const std::string& id) {
    std::unique_lock guard(serverLock_);
    const int index = clients_.IndexOf(id);
    // An unknown ID is silently ignored. Nothing is saved here, so the files keep the entry until
    // the next Save.
    if (index >= 0) clients_.Remove(index, false);
}

}  // namespace vnt
