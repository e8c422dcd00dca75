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
