// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/EditLockRelease.h"

#include <mutex>
#include <shared_mutex>

#include "server/service/VantorService.h"
#include "wire/AdminWords.h"

namespace vnt {

// Decides and releases under one exclusive hold of ServerLock, so the holder cannot change between
// the comparison and the release. An empty holder leaves the outcome at its default, Free; without
// an expected holder, whoever has the lock loses it. The log line is written after the guard's
// scope ends, so ServerLock is not held for it. ReleaseLockReply then turns the result into the
// admin channel's answer.
LockRelease ReleaseEditLockForAdmin(VantorService& service,
                                    const std::optional<std::string>& expectedHolder) {
    LockRelease release;
    {
        std::unique_lock guard(service.Registry().ServerLock());
        PhraseFileStore& phrases = service.PhraseFile().Store();
        release.holder = phrases.EditingBy();
        if (release.holder.empty()) return release;
        if (expectedHolder && *expectedHolder != release.holder) {
            release.outcome = LockRelease::Outcome::HeldByOther;
            return release;
        }
        // release.holder is a copy, so the name is still there for the log line and the reply once
        // the store has let go of it.
        phrases.ReleaseEditLock(release.holder);
        release.outcome = LockRelease::Outcome::Released;
    }
    service.WriteLog("The administrator released the edit lock of " + release.holder);
    return release;
}

std::string ReleaseLockReply(const LockRelease& release) {
    switch (release.outcome) {
        case LockRelease::Outcome::Released:
            return admin::Reply(admin::kReleaseLockOf,
                                std::string(admin::kDone) + ";" + release.holder);
        case LockRelease::Outcome::HeldByOther:
            return admin::Reply(admin::kReleaseLockOf,
                                std::string(admin::kHeldByOther) + ";" + release.holder);
        case LockRelease::Outcome::Free:
            break;
    }
    return admin::Reply(admin::kReleaseLockOf, admin::kLockFree);
}

}  // namespace vnt
