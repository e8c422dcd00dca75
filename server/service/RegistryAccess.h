// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// RegistryAccess: the client registry as the service shares it. It owns the known clients and
// the block list (ClientRegistry) with ServerLock, the lock that guards them, loads and saves
// their files in the data folder, reports damaged lists (ClientListDamageReport), writes the
// "cladd:" records for the manager, and carries out the administrator's block, unblock, rights
// and remove requests.
//
// Owned by VantorService. TCP connection threads use Clients() under ServerLock (shared to
// read, exclusive to change, and exclusive to change the edit lock); the administrator's
// requests, Load and Save run on the main loop and take ServerLock themselves. Lock order:
// phrase file replacement -> ServerLock -> phrase file state -> settings -> log -> queue; a
// request that saves (the settings save the lists with them) does so after releasing
// ServerLock. Failures are logged and never thrown.
#include <shared_mutex>
#include <string>
#include <string_view>

#include "server/registry/ClientRegistry.h"
#include "server/service/ClientListDamageReport.h"

namespace vnt {

class Clock;
class ManagerQueue;
class PhraseFileStore;
class ServerLog;
class ServiceSettings;
struct ServerPaths;

// The rights an entry made now gets.
struct NewClientRights {
    bool write = false;
    bool config = false;
};

class RegistryAccess {
  public:
    RegistryAccess(const ServerPaths& paths, const Clock& clock, ServerLog& log,
                   ManagerQueue& manager, ServiceSettings& settings, PhraseFileStore& phrases);

    std::shared_mutex& ServerLock() { return serverLock_; }
    ClientRegistry& Clients() { return clients_; }

    // Reads the known clients and the block list; a damaged line costs only itself, and the
    // damage is noted. Save writes both.
    void Load();
    void Save();
    // The ID rule for the entries (takes ServerLock).
    void SetSameUsers(int rule);
    // The block list goes, for a new ID rule (takes ServerLock).
    void ClearBlockList();

    // The default rights, or none while a client list is damaged and unacknowledged: a client
    // that is not in the readable part of the lists may be one whose rights were withdrawn or
    // who was blocked.
    NewClientRights RightsForNewClient() const;
    ClientListDamageReport& Damage() { return damage_; }

    // The "cladd:" record of the entry; caller holds ServerLock (either side).
    void ClientToCM_Locked(int index);
    void BlockedClientToCM(std::string_view id);
    void BlockClient(const std::string& id);
    void UnBlockClient(const std::string& id);
    enum class Right { Write, Config };
    // False when the ID is unknown; on success the settings are saved.
    bool SetClientRight(const std::string& id, Right right, bool granted);
    void RemoveClient(const std::string& id);

  private:
    const ServerPaths& paths_;
    const Clock& clock_;
    ServerLog& log_;
    ManagerQueue& manager_;
    ServiceSettings& settings_;
    PhraseFileStore& phrases_;
    std::shared_mutex serverLock_;
    ClientRegistry clients_;
    ClientListDamageReport damage_;
};

}  // namespace vnt
