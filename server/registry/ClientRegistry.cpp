// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/registry/ClientRegistry.h"

#include <algorithm>
#include <system_error>

#include "common/AtomicFile.h"
#include "common/TextParts.h"
#include "server/registry/BlockListFile.h"
#include "server/registry/ClientText.h"

namespace vnt {

namespace {

// Keeps the known clients in one vector sorted by ID, where an ID is computed from an entry's
// names on demand, so a lookup by ID is a binary search. A second index, contexts_, maps an open
// connection to the IDs of its entries: AddClient, Remove and MarkDisconnected keep it in step,
// while a new rule or a reload rebuilds it. These changes also raise generation_, which makes
// positions cached in a RegistryHint stale. Blocked IDs stand in a separate unsorted list that
// AddClient consults before it touches an entry.
std::string CutIp(std::string_view ip) {
    const bool isIpv6 = ip.find(':') != std::string_view::npos;
    return CutToChars(ip, isIpv6 ? ClientEntry::kIpv6Limit : ClientEntry::kIpLimit);
}

// The client lists name who may do what: readable by the service's user and its group only.
constexpr mode_t kRegistryFileMode = 0640;

// A missing store means nobody is known yet; one that exists but cannot be read is an error.
ParsedLines<KnownClient> ReadKnownClients(const std::filesystem::path& file) {
    std::error_code error;
    // When the check itself fails, error is set and the read is tried all the same, so that a
    // store that may exist is not taken for a missing one.
    if (!std::filesystem::exists(file, error) && !error) return {};
    return ParseKnownClients(ReadWholeFile(file));
}

}  // namespace

// For the user ann on PC1 in OFFICE, rule 0 gives ann, rule 1 OFFICE\ann and rule 2
// OFFICE\PC1\ann.
std::string BuildClientID(int sameUsers, std::string_view compName, std::string_view workGroup,
                          std::string_view userName) {
    switch (sameUsers) {
        case 0:
            return std::string(userName);
        case 1:
            if (workGroup.empty() || userName.empty()) return {};
            return std::string(workGroup) + "\\" + std::string(userName);
        case 2:
            if (workGroup.empty() || compName.empty() || userName.empty()) return {};
            return std::string(workGroup) + "\\" + std::string(compName) + "\\" +
                   std::string(userName);
        default:
            return {};
    }
}

std::string ClientRegistry::IDOf(int index) const {
    const ClientEntry& entry = list_.at(index);
    return BuildClientID(sameUsers_, entry.CompName, entry.WorkGroup, entry.Username);
}

void ClientRegistry::SetSameUsers(int rule) {
    ++generation_;
    // list_ keeps its old order here; the next LoadKnownClients sorts the stored entries under the
    // new rule.
    sameUsers_ = rule;
    RebuildContextIndex();  // every ID may have changed
}

// A result of -1 is cached like any other, since registering the connection later raises
// generation_. The hint does not record which connection it was taken for, so one hint must serve
// one context only.
int ClientRegistry::IndexOf(const ClientContext* context, RegistryHint& hint) const {
    if (hint.generation != generation_) {
        hint.index = IndexOf(context);
        hint.generation = generation_;
    }
    return hint.index;
}

int ClientRegistry::IndexOf(const ClientContext* context) const {
    if (context) {
        const auto found = contexts_.find(context);
        if (found == contexts_.end()) return -1;
        const int index = IndexOf(*found->second.rbegin());
        // After a change of rule the search by ID can miss or land on another entry, so a hit
        // counts only when it belongs to this connection; otherwise the walk below decides.
        if (index >= 0 && list_[index].Context == context) return index;
    }
    // No connection (the entries not connected), or a list out of order under a rule changed
    // moments ago: the slow way.
    for (int i = Count() - 1; i >= 0; --i) {
        if (list_[i].Context == context) return i;
    }
    return -1;
}

bool ClientRegistry::IDLess::operator()(const std::string& a, const std::string& b) const {
    return CompareIDs(a, b) < 0;
}

// Null is not indexed: it is shared by the entries without a connection, and IndexOf finds those
// by walking the list.
void ClientRegistry::RememberContext(const ClientContext* context, std::string id) {
    if (context) contexts_[context].insert(std::move(id));
}

// Must run while the entry still has its old Context and names, because both the lookup and the ID
// to erase are taken from it. An entry without a connection is not in the index, and nothing
// happens.
void ClientRegistry::ForgetContext(int index) {
    const auto found = contexts_.find(list_[index].Context);
    if (found == contexts_.end()) return;
    found->second.erase(IDOf(index));
    // A connection without entries leaves no empty set behind, so IndexOf may call rbegin() on
    // whatever set it finds.
    if (found->second.empty()) contexts_.erase(found);
}

void ClientRegistry::RebuildContextIndex() {
    contexts_.clear();
    for (int i = 0; i < Count(); ++i) RememberContext(list_[i].Context, IDOf(i));
}

// Binary search that needs list_ sorted by CompareIDs under the current rule. With the IDs a, c, e
// and the sought d, it probes c (low becomes 2), then e (high becomes 2), and returns 2, the place
// to insert d. Returns Count() when every ID sorts before id.
int ClientRegistry::LowerBound(std::string_view id) const {
    int low = 0;
    int high = Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (CompareIDs(IDOf(middle), id) < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

int ClientRegistry::IndexOf(std::string_view id) const {
    const int position = LowerBound(id);
    return position < Count() && CompareIDs(IDOf(position), id) == 0 ? position : -1;
}

// A known ID has its connection data refreshed in place and keeps its stored rights: canConfig and
// canWrite count only for a new entry. A new one is inserted at its sorted position.
int ClientRegistry::AddClient(std::string_view ip, std::string_view version,
                              std::string_view compName, std::string_view workGroup,
                              std::string_view userName, ClientContext* context, bool canConfig,
                              bool canWrite, bool connected) {
    const std::string id = BuildClientID(sameUsers_, compName, workGroup, userName);
    if (IsBlocked(id)) return kBlocked;
    ++generation_;
    const int found = IndexOf(id);
    if (found >= 0) {
        ClientEntry& entry = list_[found];
        if (entry.Connected) return kAlreadyConnected;
        // The old index record goes first, because the lines below overwrite the Context it is
        // found by.
        ForgetContext(found);
        entry.CompName = CutToChars(compName, ClientEntry::kNameLimit);
        entry.Connected = connected;
        entry.Context = context;
        RememberContext(context, id);
        entry.IP = CutIp(ip);
        entry.Version = CutToChars(version, ClientEntry::kVersionLimit);
        return found;
    }
    // Only a connecting client is held to the limit; UnBlock passes connected as false and so gets
    // its entry back even in a full registry.
    if (connected && Count() >= maxCount_) return kFull;
    ClientEntry entry;
    entry.CanWrite = canWrite;
    entry.CanConfig = canConfig;
    entry.CompName = CutToChars(compName, ClientEntry::kNameLimit);
    entry.WorkGroup = CutToChars(workGroup, ClientEntry::kNameLimit);
    entry.Username = CutToChars(userName, ClientEntry::kNameLimit);
    entry.Connected = connected;
    entry.Context = context;
    entry.IP = CutIp(ip);
    entry.Version = CutToChars(version, ClientEntry::kVersionLimit);
    // Inserting at the lower bound keeps list_ sorted, which later searches rely on. Entries
    // behind this position move up by one, so indexes held by callers no longer fit them.
    const int position = LowerBound(id);
    list_.insert(list_.begin() + position, std::move(entry));
    RememberContext(context, id);
    return position;
}

// An index out of range is ignored, and so is a connected entry unless force is set.
void ClientRegistry::Remove(int index, bool force) {
    if (index < 0 || index >= Count()) return;
    if (list_[index].Connected && !force) return;
    ++generation_;
    // Must come before the erase, after which index names the following entry or none.
    ForgetContext(index);
    list_.erase(list_.begin() + index);
}

// Only the ID is recorded. The entry stays in list_ with its connection, so no position changes
// and generation_ need not rise.
bool ClientRegistry::Block(int index, bool /*force: blocking never depends on the state*/) {
    if (index < 0 || index >= Count()) return false;
    blockList_.push_back(IDOf(index));
    return true;
}

int ClientRegistry::UnBlock(std::string_view id, bool defaultWrite, bool defaultConfig) {
    const auto line =
        std::find_if(blockList_.begin(), blockList_.end(),
                     [id](const std::string& blocked) { return CompareIDs(blocked, id) == 0; });
    if (line == blockList_.end()) return -1;
    // The parts count from the end: user, then computer (or workgroup when only two), then
    // workgroup.
    const WordList parts = SplitFromRight(*line, "\\");
    // The erase invalidates line, so the parts are split off before it. It must also precede
    // AddClient, which would refuse the ID as kBlocked while it is still listed.
    blockList_.erase(line);
    const std::string none;
    const std::string& userName = parts.empty() ? none : parts[0];
    const std::string& compName = parts.size() >= 3 ? parts[1] : none;
    const std::string& workGroup =
        parts.size() >= 3 ? parts[2] : (parts.size() == 2 ? parts[1] : none);
    return AddClient("", "", compName, workGroup, userName, nullptr, defaultConfig, defaultWrite,
                     false);
}

// The entry stays in the list with its names and rights, so that AddClient finds it when the
// client returns. An index out of range throws std::out_of_range.
void ClientRegistry::MarkDisconnected(int index) {
    ClientEntry& entry = list_.at(index);
    ++generation_;
    // Looks the connection up by entry.Context, so it has to run before that is set to null.
    ForgetContext(index);
    entry.Connected = false;
    entry.Context = nullptr;
}

bool ClientRegistry::IsBlocked(std::string_view id) const {
    return std::any_of(blockList_.begin(), blockList_.end(),
                       [id](const std::string& blocked) { return CompareIDs(blocked, id) == 0; });
}

int ClientRegistry::ConnectedCount() const {
    return static_cast<int>(std::count_if(list_.begin(), list_.end(), [](const ClientEntry& e) {
        return e.Connected && !e.Username.empty();
    }));
}

std::vector<int> ClientRegistry::LoadBlockList(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return {};
    ParsedLines<std::string> parsed = ParseBlockList(ReadWholeFile(file));
    blockList_ = std::move(parsed.items);
    // Walks from the end, since a removal shifts only the entries behind it, which have been
    // checked already.
    for (int i = Count() - 1; i >= 0; --i) {
        if (IsBlocked(IDOf(i))) Remove(i, false);
    }
    return parsed.damagedLines;
}

void ClientRegistry::SaveBlockList(const std::filesystem::path& file) const {
    WriteFileAtomically(file, FormatBlockList(blockList_), FileSync::ToDisk, kRegistryFileMode);
}

std::vector<int> ClientRegistry::LoadKnownClients(const std::filesystem::path& file) {
    // Read before anything is changed, so that an exception from here leaves the registry as it
    // was.
    ParsedLines<KnownClient> stored = ReadKnownClients(file);
    ++generation_;
    std::vector<ClientEntry> connected;
    for (auto& entry : list_) {
        // The live entries are moved out whole; the emptied husks left in list_ are dropped by the
        // clear below.
        if (entry.Connected) connected.push_back(std::move(entry));
    }
    list_.clear();
    TakeStoredClients(stored.items);
    // Needs the stored entries already sorted, as it finds its places by binary search. It does
    // not use contexts_, which is out of date until the rebuild that follows.
    KeepConnected(connected);
    RebuildContextIndex();
    return stored.damagedLines;
}

void ClientRegistry::TakeStoredClients(const std::vector<KnownClient>& stored) {
    for (const KnownClient& client : stored) {
        ClientEntry entry;
        entry.CanWrite = client.canWrite;
        entry.CanConfig = client.canConfig;
        entry.CompName = CutToChars(client.compName, ClientEntry::kNameLimit);
        entry.WorkGroup = CutToChars(client.workGroup, ClientEntry::kNameLimit);
        entry.Username = CutToChars(client.userName, ClientEntry::kNameLimit);
        list_.push_back(std::move(entry));
    }
    const auto idOf = [this](const ClientEntry& e) {
        return BuildClientID(sameUsers_, e.CompName, e.WorkGroup, e.Username);
    };
    // The stable sort keeps equal IDs in file order, so the unique step below keeps the first line
    // of each. Under rule 0, Ann followed by ann leaves one entry, with the rights of Ann.
    std::stable_sort(list_.begin(), list_.end(), [&](const ClientEntry& a, const ClientEntry& b) {
        return CompareIDs(idOf(a), idOf(b)) < 0;
    });
    list_.erase(std::unique(list_.begin(), list_.end(),
                            [&](const ClientEntry& a, const ClientEntry& b) {
                                return CompareIDs(idOf(a), idOf(b)) == 0;
                            }),
                list_.end());
}

// A reload while the command server runs must not orphan a live connection: its entry keeps
// the connection state (and the disconnect handling finds it later), the stored rights win.
void ClientRegistry::KeepConnected(std::vector<ClientEntry>& connected) {
    for (ClientEntry& live : connected) {
        const std::string id =
            BuildClientID(sameUsers_, live.CompName, live.WorkGroup, live.Username);
        const int index = IndexOf(id);
        if (index < 0) {
            // A live client absent from the store keeps the rights it has and goes in at its
            // sorted place.
            list_.insert(list_.begin() + LowerBound(id), std::move(live));
            continue;
        }
        ClientEntry& stored = list_[index];
        // The rights are copied over first because the move below replaces the whole stored entry,
        // names included.
        live.CanWrite = stored.CanWrite;
        live.CanConfig = stored.CanConfig;
        stored = std::move(live);
    }
}

void ClientRegistry::SaveKnownClients(const std::filesystem::path& file) const {
    std::vector<KnownClient> clients;
    clients.reserve(list_.size());
    for (const ClientEntry& entry : list_) {
        clients.push_back(
            {entry.CanWrite, entry.CanConfig, entry.CompName, entry.WorkGroup, entry.Username});
    }
    WriteFileAtomically(file, FormatKnownClients(clients), FileSync::ToDisk, kRegistryFileMode);
}

}  // namespace vnt
