// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/PasswordGuessGuard.h"

#include <algorithm>

#include "server/protocol/ProtocolText.h"

namespace vnt {
namespace {

// Expects `lockouts` to be at least 1, since a negative shift is undefined. The first lockout
// gives 1000 << 0 = 1000 ms, the fourth 8000 ms, and the seventh 64000 ms, which is cut to 60000.
uint32_t LockoutLength(int lockouts) {
    const int doublings = std::min(lockouts - 1, 16);  // 2^16 s is far past the longest
    return std::min<uint64_t>(uint64_t{PasswordGuessGuard::kFirstLockoutMs} << doublings,
                              PasswordGuessGuard::kLongestLockoutMs);
}

}  // namespace

PasswordGuessGuard::PasswordGuessGuard(const Clock& clock, RateLimitedLog::Writer write)
    : clock_(clock), write_(std::move(write)) {}

void PasswordGuessGuard::NotePasswordVersion(uint64_t version) {
    std::lock_guard guard(lock_);
    if (version == passwordVersion_) return;
    // Records go through Forget rather than a plain clear, so that refusals whose line is due are
    // still logged.
    passwordVersion_ = version;
    while (!addresses_.empty()) Forget(addresses_.begin());
}

uint32_t PasswordGuessGuard::LockedFor(const std::string& address) {
    std::lock_guard guard(lock_);
    const auto found = addresses_.find(address);
    if (found == addresses_.end()) return 0;
    Record& record = found->second;
    // Unsigned subtraction survives a wrap of the counter: a lock begun at 4294967000 and read at
    // tick 204 has lasted 500 ms. A `lockLength` of 0 always counts as expired.
    const uint32_t elapsed = clock_.TickCount() - record.lockStart;  // modulo 2^32
    if (elapsed >= record.lockLength) return 0;
    // The log writer may run inside this call while `lock_` is held, so it must not call back into
    // this guard.
    record.refusals->Count();
    return record.lockLength - elapsed;
}

void PasswordGuessGuard::Failed(const std::string& address) {
    std::lock_guard guard(lock_);
    const uint32_t now = clock_.TickCount();
    Record& record = RecordOf(address, now);
    // Sweep may not have removed a quiet record yet, so its old failures and doublings are dropped
    // here, before `lastFailure` is overwritten.
    if (Forgotten(record, now)) {
        record.recentFailures.clear();
        record.lockouts = 0;
        record.lockLength = 0;
    }
    record.lastFailure = now;
    std::erase_if(record.recentFailures, [now](uint32_t at) { return now - at >= kWindowMs; });
    // Keeps at most five ticks: the oldest makes room for the one added below.
    if (record.recentFailures.size() == kFreeFailures) {
        record.recentFailures.erase(record.recentFailures.begin());
    }
    record.recentFailures.push_back(now);
    // Failures one to four within the window return here; the fifth starts a 1000 ms lockout. Once
    // `lockouts` is above 0, a single further failure locks again, however few remain in the
    // window.
    if (record.lockouts == 0 && record.recentFailures.size() < kFreeFailures) return;
    ++record.lockouts;
    record.lockStart = now;
    record.lockLength = LockoutLength(record.lockouts);
}

void PasswordGuessGuard::Succeeded(const std::string& address) {
    std::lock_guard guard(lock_);
    const auto found = addresses_.find(address);
    if (found != addresses_.end()) Forget(found);
}

void PasswordGuessGuard::Sweep() {
    std::lock_guard guard(lock_);
    const uint32_t now = clock_.TickCount();
    for (auto record = addresses_.begin(); record != addresses_.end();) {
        record->second.refusals->Flush();
        // Forget invalidates the iterator it erases, so the next one is taken first.
        const auto next = std::next(record);
        if (Forgotten(record->second, now)) Forget(record);
        record = next;
    }
}

size_t PasswordGuessGuard::TrackedAddresses() const {
    std::lock_guard guard(lock_);
    return addresses_.size();
}

bool PasswordGuessGuard::Forgotten(const Record& record, uint32_t now) const {
    const bool locked = now - record.lockStart < record.lockLength;
    return !locked && now - record.lastFailure >= kForgetAfterMs;
}

PasswordGuessGuard::Record& PasswordGuessGuard::RecordOf(const std::string& address, uint32_t now) {
    if (const auto found = addresses_.find(address); found != addresses_.end()) {
        return found->second;
    }
    // Room is made before the insertion, so the new record cannot be the one evicted.
    if (addresses_.size() >= kMaxAddresses) MakeRoom(now);
    Record& record = addresses_[address];
    record.refusals = std::make_unique<RateLimitedLog>(
        clock_, write_, std::string(tcp::kLogPasswordLockout) + address + ")");
    return record;
}

void PasswordGuessGuard::MakeRoom(uint32_t now) {
    std::erase_if(addresses_, [&](const auto& entry) {
        if (!Forgotten(entry.second, now)) return false;
        entry.second.refusals->Flush();
        return true;
    });
    if (addresses_.size() < kMaxAddresses) return;
    const auto oldest =
        std::max_element(addresses_.begin(), addresses_.end(), [now](const auto& a, const auto& b) {
            // Compares ages, not ticks, so the order stays right when the counter wraps between
            // two failures.
            return now - a.second.lastFailure < now - b.second.lastFailure;
        });
    Forget(oldest);
}

// Refusals whose line is due are written before the address is forgotten.
void PasswordGuessGuard::Forget(Table::iterator record) {
    record->second.refusals->Flush();
    addresses_.erase(record);
}

}  // namespace vnt
