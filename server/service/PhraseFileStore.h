// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state of the shared phrase file: where it is, how it is shared (FileNetMode), whether it
// is read-only, who holds the edit lock (EditingBy), who uploaded last, when it last changed,
// and the rotating backups of the versions that uploads and restores replace. Thread-safe;
// EditingBy changes only with the service's ServerLock held exclusively, so a lock decision made
// under it is atomic.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "server/registry/ClientEntry.h"
#include "server/service/BackupRotation.h"
#include "server/service/Clock.h"

namespace vnt {

class ServerLog;
class ManagerQueue;

// What MakeBackup was asked for.
struct BackupRequest {
    // A restore keeps the version it replaces even with backups switched off.
    bool evenWhenOff = false;
    // The caller renames a new file over the phrase file right after (or hands the backup to
    // DiscardBackup), and flushes the backup folder before: the backup may then be a second
    // name of the current file instead of a copy, since nothing writes into that file any more
    // once it is replaced.
    bool replacedRightAfter = false;
};

struct BackupOutcome {
    enum class Result { Made, NotDue, NothingToKeep, Failed };
    Result result = Result::NotDue;
    std::filesystem::path backup;  // Made: the new backup
    // False only when a backup was due and could not be made.
    explicit operator bool() const { return result != Result::Failed; }
};

class PhraseFileStore {
  public:
    PhraseFileStore(const Clock& clock, ServerLog& log, ManagerQueue& manager,
                    std::function<std::filesystem::path()> defaultLocation);

    std::string FileLocation() const;
    void SetFileLocation(const std::string& location);
    int FileNetMode() const;
    void SetFileNetMode(int mode);  // 0..2, checked by the caller
    bool IsReadOnly() const;
    // Asks the file system again; the read-only flag as it is then.
    bool UpdateReadOnly();
    // The read-only flag for a status question: asked of the file system unless that was done
    // within the current clock tick (a millisecond), so that a burst of questions shares one
    // stat(2). The answer is then at most a tick older than the question.
    bool RecentReadOnly();
    // The file could not be sent: mark it read-only and tell the manager.
    void MarkReadOnlyAfterSendFailure();

    std::string EditingBy() const;
    void SetEditingBy(const std::string& id);  // caller holds ServerLock exclusively
    // When the holder of the edit lock took it (meaningful while EditingBy is not empty).
    std::chrono::system_clock::time_point EditingSince() const;
    // Clears the edit lock when `id` holds it and tells the manager; true then. The caller
    // holds ServerLock exclusively.
    bool ReleaseEditLock(const std::string& id);
    std::string LastEditor() const;
    void SetLastEditor(const std::string& id);
    std::chrono::system_clock::time_point LastFileUpdate() const;
    void SetLastFileUpdateNow();

    // The version of the phrase file as the service last wrote, received or sent it; changed
    // only under ServerLock held exclusively (FileFreshness).
    PhraseFileVersion CurrentVersion() const;
    void SetCurrentVersion(const PhraseFileVersion& version);

    bool BackupOn() const;
    void SetBackupOn(bool on);
    int BackupMaxCount() const;
    void SetBackupCount(int count);
    // Days whose newest backup the rotation keeps beyond the maximum ([File] KeepDaily; 0: none).
    int KeepDaily() const;
    void SetKeepDaily(int days);
    // Keeps the phrase file as it is now in the backup folder and rotates the backups. The one
    // place where a backup is made. Failures are logged.
    BackupOutcome MakeBackup(const BackupRequest& request = {});
    // Removes a backup that MakeBackup made for a replacement that did not take place.
    void DiscardBackup(const BackupOutcome& outcome);
    // Called after each backup made, with the phrase file and the backup; set before use.
    using BackupObserver =
        std::function<void(const std::filesystem::path& file, const std::filesystem::path& backup)>;
    void SetBackupObserver(BackupObserver observer) { backupObserver_ = std::move(observer); }
    std::filesystem::path BackupFolder() const;
    // Held by whoever replaces the phrase file, so that replacements come one at a time and
    // each one's backup holds the version that the previous one left. Taken before ServerLock.
    std::mutex& ReplacementLock() { return replacementLock_; }
    // Removes the upload and backup temporary files that a killed server left beside the
    // phrase file and in the backup folder, each with a log line.
    void RemoveStaleTempFiles();

    // "getfilestats:" + read-only flag + ";" + EditingBy
    std::string FileStatusMessage() const;

  private:
    // The _Locked members: caller holds lock_.
    void UpdateReadOnly_Locked();
    void PushFileStatus_Locked();
    std::string FileStatusMessage_Locked() const;
    void PruneBackups();
    RotationRule Rotation() const;
    // Puts the phrase file's current version under the backup's name: a hard link where
    // allowed, else a copy.
    BackupOutcome::Result KeepVersion(const std::filesystem::path& file,
                                      const std::filesystem::path& backup, bool mayLink);
    // Copies through a temporary file that is renamed into place once whole and flushed.
    // NothingToKeep or Failed when the source cannot be opened (logged).
    BackupOutcome::Result CopyKeepingTime(const std::filesystem::path& from,
                                          const std::filesystem::path& to);

    const Clock& clock_;
    ServerLog& log_;
    ManagerQueue& manager_;
    std::function<std::filesystem::path()> defaultLocation_;

    mutable std::mutex lock_;
    std::string location_;
    int netMode_ = 0;
    // Counts location and mode changes, so that a read-only check finished after one is dropped.
    uint64_t fileGeneration_ = 0;
    // When the file system was last asked (the tick before asking), for the generation then.
    uint32_t checkedTick_ = 0;
    uint64_t checkedGeneration_ = UINT64_MAX;
    bool readOnly_ = false;
    std::string editingBy_;
    std::chrono::system_clock::time_point editingSince_;
    std::string lastEditor_;
    std::chrono::system_clock::time_point lastFileUpdate_;
    PhraseFileVersion currentVersion_;
    bool backupOn_ = true;
    int backupMax_ = 0;
    BackupObserver backupObserver_;
    int keepDaily_ = 7;
    std::mutex replacementLock_;
};

}  // namespace vnt
