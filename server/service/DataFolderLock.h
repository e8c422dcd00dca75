#pragma once
// One server per data folder: a second vntserver there would write its own log.txt, config.ini
// and client list over those of the running one. The lock is an flock(2) on "vntserver.lock" in
// the data folder, taken before anything else touches the folder and held by an open
// descriptor for the life of the process, so the kernel drops it however the process ends.
#include <filesystem>

#include "adminsocket/FdIo.h"

namespace vnt {

class DataFolderLock {
  public:
    // Throws std::runtime_error with a message for the administrator when another server holds
    // the lock or the lock file cannot be opened.
    explicit DataFolderLock(const std::filesystem::path& dataFolder);

  private:
    UniqueFd fd_;
};

}  // namespace vnt
