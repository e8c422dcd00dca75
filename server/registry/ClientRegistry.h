// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The registry of known workstation clients and the block list.
// Owned by the service object. Not synchronised itself: every call is made with the service's
// ServerLock held (shared for the const readers, exclusive for everything that changes state).
#include <cstdint>
#include <filesystem>
#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/registry/ClientEntry.h"
#include "server/registry/KnownClientsFile.h"

namespace vnt {

// The ID of a client under a SameUsers rule (0 user; 1 workgroup\user;
// 2 workgroup\computer\user); empty when a needed part is empty or the rule is unknown.
std::string BuildClientID(int sameUsers, std::string_view compName, std::string_view workGroup,
                          std::string_view userName);

class ClientRegistry {
  public:
    static constexpr int kAlreadyConnected = -2;
    static constexpr int kBlocked = -3;
    // A registration of a new ID while the registry holds MaxCount entries.
    static constexpr int kFull = -4;
    static constexpr int kDefaultMaxCount = 100000;

    // The SameUsers rule used for every ID; the service sets it before any other call.
    void SetSameUsers(int rule);
    int SameUsers() const { return sameUsers_; }

    // Registrations of new IDs stop at this many entries, so that a flood of made-up IDs cannot
    // grow the registry (and the known-clients file) without end. Entries that are there
    // already, loaded ones and unblocked ones are kept whatever the count.
    void SetMaxCount(int count) { maxCount_ = count; }
    int MaxCount() const { return maxCount_; }

    int Count() const { return static_cast<int>(list_.size()); }
    const ClientEntry& Entry(int index) const { return list_.at(index); }
    ClientEntry& Entry(int index) { return list_.at(index); }
    std::string IDOf(int index) const;

    // -1 when none; of several entries of one connection, the last. Every command line asks
    // this, so it looks the connection up by ID rather than walking the list: O(log n) however
    // many IDs the connection registered.
    int IndexOf(const ClientContext* context) const;
    // The same, answered from the hint while the registry is as it was when the hint was taken;
    // the hint is renewed otherwise.
    int IndexOf(const ClientContext* context, RegistryHint& hint) const;
    int IndexOf(std::string_view id) const;  // -1 when none; ignores case

    // Index of the entry; kBlocked, kAlreadyConnected, or kFull for a new ID registered
    // (`connected`) while the registry is at MaxCount.
    int AddClient(std::string_view ip, std::string_view version, std::string_view compName,
                  std::string_view workGroup, std::string_view userName, ClientContext* context,
                  bool canConfig, bool canWrite, bool connected);
    void Remove(int index, bool force);
    bool Block(int index, bool force);
    // Index of the re-added entry, negative when nothing was unblocked.
    int UnBlock(std::string_view id, bool defaultWrite, bool defaultConfig);
    void MarkDisconnected(int index);

    int BlocksCount() const { return static_cast<int>(blockList_.size()); }
    const std::string& BlockedID(int index) const { return blockList_.at(index); }
    bool IsBlocked(std::string_view id) const;
    void ClearBlockList() { blockList_.clear(); }
    // Connected entries that have a user name.
    int ConnectedCount() const;

    // block.txt: a missing file keeps the list; entries on the list are then removed (unless
    // connected). Returns the numbers of the damaged lines, which were skipped. Throws
    // std::system_error when an existing file cannot be read.
    std::vector<int> LoadBlockList(const std::filesystem::path& file);
    // Throws std::system_error when the file cannot be written (the old file stays).
    void SaveBlockList(const std::filesystem::path& file) const;

    // Known clients (rights and names). Load replaces the registry; entries come back not
    // connected, sorted and unique under the current rule, except that clients connected now
    // keep their connection state (with the stored rights). A missing store gives an empty
    // registry of the connected clients; a damaged line is skipped and every good one kept.
    // Returns the numbers of the damaged lines. Throws std::system_error, and changes
    // nothing, when an existing store cannot be read.
    std::vector<int> LoadKnownClients(const std::filesystem::path& file);
    // Throws std::system_error when the file cannot be written (the old file stays).
    void SaveKnownClients(const std::filesystem::path& file) const;

  private:
    void TakeStoredClients(const std::vector<KnownClient>& stored);
    void RememberContext(const ClientContext* context, std::string id);
    void ForgetContext(int index);
    void RebuildContextIndex();
    void KeepConnected(std::vector<ClientEntry>& connected);
    // Position of the first entry whose ID does not sort before id.
    int LowerBound(std::string_view id) const;

    std::vector<ClientEntry> list_;
    struct IDLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    // Open connection -> the IDs of its entries (usually one), in registry order, so its last
    // entry is the greatest ID and one ID is dropped without a walk.
    std::unordered_map<const ClientContext*, std::set<std::string, IDLess>> contexts_;
    std::vector<std::string> blockList_;
    int sameUsers_ = 2;
    int maxCount_ = kDefaultMaxCount;
    // Counts every change that can move an entry or change which connection it belongs to.
    uint64_t generation_ = 1;
};

}  // namespace vnt
