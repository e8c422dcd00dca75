// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The administrator's release of the edit lock, for a workstation that holds it but no longer
// works (crashed, hangs): the lock is cleared the way a disconnect clears it, while the holder's
// connection stays open and is told nothing; its next upload is refused like any client's
// without the lock. With an expected holder, a lock that another client took meanwhile is left
// alone, so that an administrator's stale view cannot release it.
#include <optional>
#include <string>
#include <string_view>

namespace vnt {

class VantorService;

struct LockRelease {
    enum class Outcome { Released, Free, HeldByOther };
    Outcome outcome = Outcome::Free;
    std::string holder;  // the client that held the lock (released or kept)
};

// Runs on the main loop; takes ServerLock exclusively for the decision. A release is logged and
// tells the manager the new file status.
LockRelease ReleaseEditLockForAdmin(VantorService& service,
                                    const std::optional<std::string>& expectedHolder);

// The reply to "releaselock": "releaselock:OK;" + ID, "releaselock:free", or
// "releaselock:other;" + the ID that holds the lock and kept it.
std::string ReleaseLockReply(const LockRelease& release);

}  // namespace vnt
