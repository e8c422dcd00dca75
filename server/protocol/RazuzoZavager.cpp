/*
 * Keeps client entries sorted by an ID built from user, workgroup and computer names under the
 * current rule, so that an ID is found by binary search. A second index leads from a connection's
 * context to the IDs of its entries and has to be updated with them, while the old ID can still be
 * built. A generation number tells holders of a cached position when to look it up again. Blocked
 * IDs are kept apart as strings and stop AddClient from registering them. Both lists are loaded
 * from and saved to files, and a reload of the known clients carries live connections over.
 */
#include "server/protocol/RazuzoZavager.h"

#include <algorithm>
#include <system_error>

#include "common/AtomicFile.h"
#include "server/protocol/BlockListFile.h"
#include "server/protocol/ClientText.h"
#include "common/GenFuncU.h"

namespace vnt {

namespace {

std::string CutIp(std::string_view ip) {
    const bool isIpv6 = ip.find(':') != std::string_view::npos;
    return CutToChars(ip, isIpv6 ? TClientEntry::kIpv6Limit : TClientEntry::kIpLimit);
}

// The client lists name who may do what: readable by the service's user and its group only.
constexpr mode_t kRegistryFileMode = 0640;

// A missing store means nobody is known yet; one that exists but cannot be read is an error.
ParsedLines<KnownClient> ReadKnownClients(const std::filesystem::path& file) {
    std::error_code error;
    // When the check itself fails, `exists` also returns false but sets `error`; the read below is
    // then attempted instead of reporting an empty store.
    if (!std::filesystem::exists(file, error) && !error) return {};
    return ParseKnownClients(ReadWholeFile(file));
}

}  // namespace

// For workgroup WG, computer PC1 and user ann, rule 0 gives ann, rule 1 WG\ann and rule 2
// WG\PC1\ann. A missing part or an unknown rule gives an empty ID, so all such clients share one
// ID.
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

std::string TRazuzoZavager::IDOf(int index) const {
    const TClientEntry& entry = list_.at(index);
    return BuildClientID(sameUsers_, entry.CompName, entry.WorkGroup, entry.Username);
}

// Entries keep their places, which need not be sorted under the new rule. LowerBound relies on
// that order; LoadKnownClients restores it.
void TRazuzoZavager::SetSameUsers(int rule) {
    ++generation_;
    sameUsers_ = rule;
    RebuildContextIndex();  // every ID may have changed
}

// A result of -1 is cached as well, so a change that could make a context appear or move must
// raise `generation_`.
int TRazuzoZavager::IndexOf(const TClientContext* context, TRegistryHint& hint) const {
    if (hint.generation != generation_) {
        hint.index = IndexOf(context);
        hint.generation = generation_;
    }
    return hint.index;
}

int TRazuzoZavager::IndexOf(const TClientContext* context) const {
    if (context) {
        const auto found = contexts_.find(context);
        if (found == contexts_.end()) return -1;
        // A context may own several entries; the largest ID is taken to match the slow scan below,
        // which starts from the end.
        const int index = IndexOf(*found->second.rbegin());
        // The binary search can miss or land on another entry when the order is stale, so the
        // position counts only if its entry holds this context.
        if (index >= 0 && list_[index].Context == context) return index;
    }
    // No connection (the entries not connected), or a list out of order under a rule changed
    // moments ago: the slow way.
    for (int i = Count() - 1; i >= 0; --i) {
        if (list_[i].Context == context) return i;
    }
    return -1;
}

bool TRazuzoZavager::IDLess::operator()(const std::string& a, const std::string& b) const {
    return CompareIDs(a, b) < 0;
}

void TRazuzoZavager::RememberContext(const TClientContext* context, std::string id) {
    // Entries without a connection all share the null context, so they are left to the slow scan.
    if (context) contexts_[context].insert(std::move(id));
}

// Must run before the entry's names, its context or its place change: both the map key and the ID
// to erase are read from the entry as it stands.
void TRazuzoZavager::ForgetContext(int index) {
    const auto found = contexts_.find(list_[index].Context);
    if (found == contexts_.end()) return;
    found->second.erase(IDOf(index));
    // IndexOf dereferences the last ID of a set, so an empty set must not stay in the map.
    if (found->second.empty()) contexts_.erase(found);
}

void TRazuzoZavager::RebuildContextIndex() {
    contexts_.clear();
    for (int i = 0; i < Count(); ++i) RememberContext(list_[i].Context, IDOf(i));
}

// Returns the first position whose ID is not below `id`, or Count() when all are below, which is
// also where a new entry belongs. With a, c, e and `id` d, the middle c moves `low` to 2, then e
// moves `high` to 2, and 2 is returned.
int TRazuzoZavager::LowerBound(std::string_view id) const {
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

int TRazuzoZavager::IndexOf(std::string_view id) const {
    const int position = LowerBound(id);
    return position < Count() && CompareIDs(IDOf(position), id) == 0 ? position : -1;
}

// Returns the entry's position, or one of the refusal codes. An entry already known keeps its
// stored rights; `canConfig` and `canWrite` apply only to a new one.
int TRazuzoZavager::AddClient(std::string_view ip, std::string_view version,
                              std::string_view compName, std::string_view workGroup,
                              std::string_view userName, TClientContext* context, bool canConfig,
                              bool canWrite, bool connected) {
    const std::string id = BuildClientID(sameUsers_, compName, workGroup, userName);
    if (IsBlocked(id)) return kBlocked;
    // Raised before the outcome is known; a refusal below then costs hint holders just one extra
    // lookup.
    ++generation_;
    const int found = IndexOf(id);
    if (found >= 0) {
        TClientEntry& entry = list_[found];
        if (entry.Connected) return kAlreadyConnected;
        ForgetContext(found);
        // Under rules 0 and 1 the computer is not part of the ID, so the same client may return
        // from another one.
        entry.CompName = CutToChars(compName, TClientEntry::kNameLimit);
        entry.Connected = connected;
        entry.Context = context;
        RememberContext(context, id);
        entry.IP = CutIp(ip);
        entry.Version = CutToChars(version, TClientEntry::kVersionLimit);
        return found;
    }
    // The limit holds back only unknown clients that are connecting. Known ones were handled
    // above, and UnBlock, which adds an entry as not connected, passes even when the list is full.
    if (connected && Count() >= maxCount_) return kFull;
    TClientEntry entry;
    entry.CanWrite = canWrite;
    entry.CanConfig = canConfig;
    entry.CompName = CutToChars(compName, TClientEntry::kNameLimit);
    entry.WorkGroup = CutToChars(workGroup, TClientEntry::kNameLimit);
    entry.Username = CutToChars(userName, TClientEntry::kNameLimit);
    entry.Connected = connected;
    entry.Context = context;
    entry.IP = CutIp(ip);
    entry.Version = CutToChars(version, TClientEntry::kVersionLimit);
    const int position = LowerBound(id);
    list_.insert(list_.begin() + position, std::move(entry));
    RememberContext(context, id);
    return position;
}

// An index out of range is ignored, and a connected entry goes only with `force`. Later entries
// move down by one, so positions held by callers become stale.
void TRazuzoZavager::Remove(int index, bool force) {
    if (index < 0 || index >= Count()) return;
    if (list_[index].Connected && !force) return;
    ++generation_;
    ForgetContext(index);
    list_.erase(list_.begin() + index);
}

// Only the ID is recorded: the entry stays in the list and a live connection stays marked as
// connected.
bool TRazuzoZavager::Block(int index, bool /*force: blocking never depends on the state*/) {
    if (index < 0 || index >= Count()) return false;
    blockList_.push_back(IDOf(index));
    return true;
}

int TRazuzoZavager::UnBlock(std::string_view id, bool defaultWrite, bool defaultConfig) {
    const auto line =
        std::find_if(blockList_.begin(), blockList_.end(),
                     [id](const std::string& blocked) { return CompareIDs(blocked, id) == 0; });
    if (line == blockList_.end()) return -1;
    // The parts count from the end: user, then computer (or workgroup when only two), then
    // workgroup.
    const TWordsAr parts = SplitFromRight(*line, "\\");
    // Erased before AddClient is called, which would otherwise refuse the ID as blocked. The names
    // were split out beforehand because `line` is invalid from here on.
    blockList_.erase(line);
    const std::string none;
    const std::string& userName = parts.empty() ? none : parts[0];
    const std::string& compName = parts.size() >= 3 ? parts[1] : none;
    // WG\PC1\ann splits into ann, PC1, WG. WG\ann splits into ann, WG, so the second part is the
    // workgroup and the computer stays empty.
    const std::string& workGroup =
        parts.size() >= 3 ? parts[2] : (parts.size() == 2 ? parts[1] : none);
    return AddClient("", "", compName, workGroup, userName, nullptr, defaultConfig, defaultWrite,
                     false);
}

// The entry stays listed with its rights, so the client is known when it returns. An index out of
// range throws.
void TRazuzoZavager::MarkDisconnected(int index) {
    TClientEntry& entry = list_.at(index);
    ++generation_;
    // Finds its record through `Context`, so it has to come before that is set to null.
    ForgetContext(index);
    entry.Connected = false;
    entry.Context = nullptr;
}

bool TRazuzoZavager::IsBlocked(std::string_view id) const {
    return std::any_of(blockList_.begin(), blockList_.end(),
                       [id](const std::string& blocked) { return CompareIDs(blocked, id) == 0; });
}

int TRazuzoZavager::ConnectedCount() const {
    return static_cast<int>(std::count_if(list_.begin(), list_.end(), [](const TClientEntry& e) {
        // Connected entries without a user name are left out of the count.
        return e.Connected && !e.Username.empty();
    }));
}

std::vector<int> TRazuzoZavager::LoadBlockList(const std::filesystem::path& file) {
    std::error_code error;
    // With no file, the block list in memory stays as it is.
    if (!std::filesystem::exists(file, error)) return {};
    ParsedLines<std::string> parsed = ParseBlockList(ReadWholeFile(file));
    blockList_ = std::move(parsed.items);
    // Runs from the end, since Remove shifts only entries already visited. Blocked clients that
    // are connected stay, because `force` is false.
    for (int i = Count() - 1; i >= 0; --i) {
        if (IsBlocked(IDOf(i))) Remove(i, false);
    }
    return parsed.damagedLines;
}

void TRazuzoZavager::SaveBlockList(const std::filesystem::path& file) const {
    WriteFileAtomically(file, FormatBlockList(blockList_), FileSync::ToDisk, kRegistryFileMode);
}

std::vector<int> TRazuzoZavager::LoadKnownClients(const std::filesystem::path& file) {
    // Read before anything is changed, so an exception here leaves the registry intact. A missing
    // file gives no clients, and only the connected ones then remain.
    ParsedLines<KnownClient> stored = ReadKnownClients(file);
    ++generation_;
    std::vector<TClientEntry> connected;
    for (auto& entry : list_) {
        if (entry.Connected) connected.push_back(std::move(entry));
    }
    list_.clear();
    // The order matters: KeepConnected searches the list this call has sorted, and the context
    // index is rebuilt last because neither step updates it.
    TakeStoredClients(stored.items);
    KeepConnected(connected);
    RebuildContextIndex();
    return stored.damagedLines;
}

void TRazuzoZavager::TakeStoredClients(const std::vector<KnownClient>& stored) {
    for (const KnownClient& client : stored) {
        TClientEntry entry;
        entry.CanWrite = client.canWrite;
        entry.CanConfig = client.canConfig;
        entry.CompName = CutToChars(client.compName, TClientEntry::kNameLimit);
        entry.WorkGroup = CutToChars(client.workGroup, TClientEntry::kNameLimit);
        entry.Username = CutToChars(client.userName, TClientEntry::kNameLimit);
        list_.push_back(std::move(entry));
    }
    const auto idOf = [this](const TClientEntry& e) {
        return BuildClientID(sameUsers_, e.CompName, e.WorkGroup, e.Username);
    };
    // Stable, so that among entries with equal IDs the one stored first comes first and is the one
    // `unique` keeps, with its rights.
    std::stable_sort(list_.begin(), list_.end(), [&](const TClientEntry& a, const TClientEntry& b) {
        return CompareIDs(idOf(a), idOf(b)) < 0;
    });
    list_.erase(std::unique(list_.begin(), list_.end(),
                            [&](const TClientEntry& a, const TClientEntry& b) {
                                return CompareIDs(idOf(a), idOf(b)) == 0;
                            }),
                list_.end());
}

// A reload while the command server runs must not orphan a live connection: its entry keeps
// the connection state (and the disconnect handling finds it later), the stored rights win.
void TRazuzoZavager::KeepConnected(std::vector<TClientEntry>& connected) {
    for (TClientEntry& live : connected) {
        const std::string id =
            BuildClientID(sameUsers_, live.CompName, live.WorkGroup, live.Username);
        const int index = IndexOf(id);
        if (index < 0) {
            // Inserted at its sorted place, so the searches for the remaining connections still
            // work.
            list_.insert(list_.begin() + LowerBound(id), std::move(live));
            continue;
        }
        TClientEntry& stored = list_[index];
        // The stored rights are copied into the live entry first, as the move below overwrites the
        // stored one.
        live.CanWrite = stored.CanWrite;
        live.CanConfig = stored.CanConfig;
        stored = std::move(live);
    }
}

// Writes names and rights of connected and unconnected clients alike. Address, version and
// connection state are not kept, so loaded entries start as not connected.
void TRazuzoZavager::SaveKnownClients(const std::filesystem::path& file) const {
    std::vector<KnownClient> clients;
    clients.reserve(list_.size());
    for (const TClientEntry& entry : list_) {
        clients.push_back(
            {entry.CanWrite, entry.CanConfig, entry.CompName, entry.WorkGroup, entry.Username});
    }
    WriteFileAtomically(file, FormatKnownClients(clients), FileSync::ToDisk, kRegistryFileMode);
}

}  // namespace vnt
