#pragma once
// A temporary file that will replace another one, in the same folder so the rename is atomic.
// Its name ".<target name>.<kind>-<process id>-<number>" tells whose and what it is, and it is
// locked (flock) while it is written, so that a later start can tell a file left behind by a
// process that was killed from one that a running process still writes.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/AtomicFile.h"

namespace vnt {

// The kinds of temporary file the server writes beside a file it replaces.
inline constexpr std::string_view kUploadTempKind = "upload";
inline constexpr std::string_view kBackupTempKind = "partial";
inline constexpr std::string_view kLogTempKind = "rewrite";

class TempFileBeside {
  public:
    // Creates and locks the file with `mode` less the umask. Throws std::system_error when it
    // cannot be made.
    TempFileBeside(const std::filesystem::path& target, std::string_view kind, mode_t mode = 0600);
    // Removes the file unless it was put in place.
    ~TempFileBeside();
    TempFileBeside(const TempFileBeside&) = delete;
    TempFileBeside& operator=(const TempFileBeside&) = delete;

    int Fd() const { return fd_; }
    const std::filesystem::path& Path() const { return path_; }

    // Flushes the content to disk (unless `sync` says not to) and renames the file over the
    // target, still locked, so that no cleaner can take it for a left-over on the way. Throws
    // std::system_error.
    void PutInPlace(const std::filesystem::path& target, FileSync sync = FileSync::ToDisk);
    // The three steps of PutInPlace, for a caller that does more between them: the content to
    // disk; the rename; the rename itself made durable (a failure there leaves a complete file
    // either way and is not reported).
    void Flush() const;
    void Rename(const std::filesystem::path& target);
    static void SyncFolderOf(const std::filesystem::path& target);

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool placed_ = false;
};

// Removes from `folder` the temporary files of `kind` whose target name `isTarget` accepts and
// that no process holds locked; returns their paths. Entries that cannot be checked are left.
std::vector<std::filesystem::path> RemoveStaleTempFiles(
    const std::filesystem::path& folder, std::string_view kind,
    const std::function<bool(std::string_view targetName)>& isTarget);

}  // namespace vnt
