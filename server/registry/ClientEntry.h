// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One known workstation client as the registry keeps it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace vnt {

// A client's open TCP connection as the registry and the watchdog see it. The connection
// object outlives its registry entry's reference: its disconnect handling clears the entry's
// Context under the exclusive registry lock before the object goes away.
class ClientContext {
  public:
    virtual ~ClientContext() = default;
    // Ends the connection without sending anything; safe from any thread, never blocks.
    virtual void Disconnect() = 0;
    // True when phrase file data moved on the connection within `limitMs` before `now` (tick
    // counter, modulo 2^32): a long download or upload on a slow link is activity even though
    // no command line arrives meanwhile. Safe from any thread.
    virtual bool TransferredWithin(uint32_t /*now*/, uint32_t /*limitMs*/) const { return false; }
};

// One version of the phrase file: its last-write time, with its inode so that two versions
// written within the file system's time resolution still differ (every replacement is a new
// file renamed into place). All zero: no version known.
struct PhraseFileVersion {
    int64_t modifiedNs = 0;
    uint64_t inode = 0;
    bool Known() const { return modifiedNs != 0 || inode != 0; }
    bool operator==(const PhraseFileVersion&) const = default;
};

struct ClientEntry {
    static constexpr size_t kNameLimit = 255;
    static constexpr size_t kVersionLimit = 11;
    static constexpr size_t kStatsLimit = 20;
    static constexpr size_t kIpLimit = 15;
    // An IPv6 peer's address is kept whole (its longest text form); cutting it to the IPv4
    // limit would make it useless in the log and the administrator's list.
    static constexpr size_t kIpv6Limit = 45;

    bool CanWrite = false;
    bool CanConfig = false;
    std::string CompName;
    std::string WorkGroup;
    std::string Username;
    bool Connected = false;
    ClientContext* Context = nullptr;
    // Written by every command under the shared registry lock: touch it only through
    // StoreLastTick and LoadLastTick while others may hold that lock too.
    uint32_t LastTick = 0;
    // Epoch (zero) means "never".
    std::chrono::system_clock::time_point LastDownload{};
    // The phrase file version this client last received with GETFILE or sent with UPDATEFILE;
    // changed only under the exclusive registry lock.
    PhraseFileVersion FileVersion;
    std::string Version;
    std::string TimeSaved;
    std::string MoneySaved;
    std::string IP;
};

// Where a connection's entry was last found, and in which state of the registry: while nothing
// in the registry has moved since, the connection finds its entry again without a search.
struct RegistryHint {
    uint64_t generation = 0;  // the registry's states count from 1
    int index = -1;
};

inline void StoreLastTick(ClientEntry& entry, uint32_t tick) {
    std::atomic_ref(entry.LastTick).store(tick, std::memory_order_relaxed);
}

inline uint32_t LoadLastTick(const ClientEntry& entry) {
    return std::atomic_ref(const_cast<uint32_t&>(entry.LastTick)).load(std::memory_order_relaxed);
}

}  // namespace vnt
