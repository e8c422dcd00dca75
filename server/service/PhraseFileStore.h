#pragma once
// The state of the shared phrase file: where it is, how it is shared (FileNetMode), whether it
// is read-only, who holds the edit lock (EditingBy), who uploaded last, when it last changed,
// and the rotating backups made before uploads. Thread-safe; EditingBy changes only with the
// service's ServerLock held exclusively, so a lock decision made under it is atomic.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "server/registry/ClientEntry.h"
#include "server/service/Clock.h"

namespace vnt {

class ServerLog;
class ManagerQueue;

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
    // False when a backup was due and could not be made (the failure is logged).
    bool MakeBackup();
    // Called after each backup made, with the phrase file and the backup; set before use.
    using BackupObserver =
        std::function<void(const std::filesystem::path& file, const std::filesystem::path& backup)>;
    void SetBackupObserver(BackupObserver observer) { backupObserver_ = std::move(observer); }
    std::filesystem::path BackupFolder() const;
    // Removes the upload and backup temporary files that a killed server left beside the
    // phrase file and in the backup folder, each with a log line.
    void RemoveStaleTempFiles();

    // "getfilestats:" + read-only flag + ";" + EditingBy
    std::string FileStatusMessage() const;

  private:
    void UpdateReadOnly_Locked();
    void PushFileStatus_Locked();
    void PruneBackups();
    // Copies through a temporary file that is renamed into place once whole and flushed.
    // False when the source cannot be opened (logged).
    bool CopyKeepingTime(const std::filesystem::path& from, const std::filesystem::path& to);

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
};

}  // namespace vnt
