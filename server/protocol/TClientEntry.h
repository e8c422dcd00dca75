#pragma once
// One known workstation client as the registry keeps it.
#include <chrono>
#include <cstdint>
#include <string>

namespace vnt {

// A client's open TCP connection as the registry and the watchdog see it. The connection
// object outlives its registry entry's reference: its disconnect handling clears the entry's
// Context under the exclusive registry lock before the object goes away.
class TClientContext {
  public:
    virtual ~TClientContext() = default;
    // Ends the connection without sending anything; safe from any thread, never blocks.
    virtual void Disconnect() = 0;
};

struct TClientEntry {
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
    TClientContext* Context = nullptr;
    uint32_t LastTick = 0;
    // Epoch (zero) means "never".
    std::chrono::system_clock::time_point LastDownload{};
    std::string Version;
    std::string TimeSaved;
    std::string MoneySaved;
    std::string IP;
};

}  // namespace vnt
