// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Replacing a file as a whole, the one way every writer does it: the bytes go to a temporary
// file in the same folder, are flushed to disk, renamed over the target and the folder is
// flushed, so a crash or a full disk never leaves half a file. The temporary file's name
// ".<target name>.<kind>-<process id>-<number>" tells whose and what it is, and it is locked
// (flock) while it is written, so that a later start can tell a file left behind by a process
// that was killed from one that a running process still writes.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vnt {

// The kinds of temporary file written beside a file that is replaced.
inline constexpr std::string_view kUploadTempKind = "upload";
inline constexpr std::string_view kBackupTempKind = "partial";
inline constexpr std::string_view kLogTempKind = "rewrite";
inline constexpr std::string_view kSettingsTempKind = "tmp";
inline constexpr std::string_view kDownloadTempKind = "download";

// Whether the new content is forced to disk before the rename. Settings and client lists are;
// a file rewritten many times a second whose loss in a power cut costs little (the log) is not.
enum class FileSync { ToDisk, Lazy };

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

    // Writes all of `bytes`. Throws std::system_error.
    void Write(std::string_view bytes);
    // The permissions, whatever the umask says. Throws std::system_error.
    void SetMode(mode_t mode);
    // The permissions of `replaced`, if it is a regular file. Throws std::system_error.
    void KeepModeOf(const std::filesystem::path& replaced);
    // The permissions and, where allowed, the owner of `replaced`, if it exists; an owner that
    // cannot be kept (an ordinary user's process) leaves the file to this process's user.
    void KeepModeAndOwnerOf(const std::filesystem::path& replaced);

    // Flushes the content (ToDisk), renames the file over the target, still locked, so that
    // no cleaner can take it for a left-over on the way, and flushes the folder (ToDisk).
    // Throws std::system_error.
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
