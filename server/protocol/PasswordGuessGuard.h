// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Slows down password guessing, address by address. Up to kFreeFailures wrong passwords from one
// address within a minute are answered as ever; from then on every wrong password locks the
// address out, each time twice as long as the time before (1 s, 2 s, 4 s ... at most a minute),
// until it has given no wrong password for ten minutes or gives the right one, or the
// administrator sets a new password (the guesses were at the old one). While an address
// is locked out its PASS is not checked at all: a guess then tells nothing, however many
// connections it comes over. Each such refusal is counted in a log line of the address's own,
// written at most once a minute, so that log-based blockers can act on it too.
//
// Other addresses are never slowed: the guard only says how long one address is locked out, and
// the connection waits that long on its own timer. Memory is bounded: at most kMaxAddresses
// addresses are tracked; when a new one comes, those forgotten go first, then the one that
// failed longest ago. Thread-safe; times are the service's tick counter (milliseconds, modulo
// 2^32), so tests move them by hand.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/protocol/RateLimitedLog.h"
#include "server/service/Clock.h"

namespace vnt {

class PasswordGuessGuard {
  public:
    static constexpr size_t kFreeFailures = 5;
    static constexpr uint32_t kWindowMs = 60000;
    static constexpr uint32_t kFirstLockoutMs = 1000;
    static constexpr uint32_t kLongestLockoutMs = 60000;
    static constexpr uint32_t kForgetAfterMs = 10 * 60000;
    static constexpr size_t kMaxAddresses = 4096;

    PasswordGuessGuard(const Clock& clock, RateLimitedLog::Writer write);

    // Every address starts afresh when the version differs from the one seen last.
    void NotePasswordVersion(uint64_t version);
    // How many milliseconds the address stays locked out; 0 when its password may be checked.
    // A PASS that finds its address locked out is a refusal and counted as such.
    uint32_t LockedFor(const std::string& address);
    void Failed(const std::string& address);
    void Succeeded(const std::string& address);
    // Writes the refusals the log lines hold back once their minute has passed and forgets the
    // addresses that have been quiet long enough. For a timer.
    void Sweep();
    size_t TrackedAddresses() const;

  private:
    struct Record {
        std::vector<uint32_t> recentFailures;  // ticks within the window, oldest first
        uint32_t lastFailure = 0;
        int lockouts = 0;  // since the address was last forgotten
        uint32_t lockStart = 0;
        uint32_t lockLength = 0;  // 0: not locked out since it was forgotten
        std::unique_ptr<RateLimitedLog> refusals;
    };
    using Table = std::unordered_map<std::string, Record>;

    bool Forgotten(const Record& record, uint32_t now) const;
    Record& RecordOf(const std::string& address, uint32_t now);  // lock held
    void MakeRoom(uint32_t now);                                 // lock held
    void Forget(Table::iterator record);                         // lock held

    const Clock& clock_;
    RateLimitedLog::Writer write_;
    mutable std::mutex lock_;
    Table addresses_;
    uint64_t passwordVersion_ = 0;
};

}  // namespace vnt
