// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One server per data folder: a second vntserver there would write its own log.txt, config.ini
// and client list over those of the running one. The lock is an flock(2) on "vntserver.lock" in
// the data folder, taken before anything else touches the folder and held by an open
// descriptor for the life of the process, so the kernel drops it however the process ends.
#include <filesystem>
#include <string>

#include "adminsocket/FdIo.h"

namespace vnt {

class DataFolderLock {
  public:
    // Throws std::runtime_error with a message for the administrator when another server holds
    // the lock. When the lock cannot be taken at all (the folder cannot be made, a read-only
    // file system) the server goes on without it, as it goes on without its files there.
    explicit DataFolderLock(const std::filesystem::path& dataFolder);
    // Why the lock could not be taken; empty when it is held.
    const std::string& Failure() const { return failure_; }

  private:
    UniqueFd fd_;
    std::string failure_;
};

}  // namespace vnt
