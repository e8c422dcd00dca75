// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/PhraseFileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include "common/TempFileBeside.h"
#include "server/service/BackupRotation.h"
#include "server/service/DateTimeFormat.h"
#include "server/service/FileContentCopy.h"
#include "server/service/ManagerQueue.h"
#include "server/service/ReadOnlyRule.h"
#include "server/service/ServerLog.h"
#include "wire/AdminWords.h"

namespace vnt {
namespace {

// The read-only flag for a file in the given sharing mode; nothing when it cannot be told (the
// file is missing and so is its folder), which keeps the flag as it was.
std::optional<bool> ReadOnlyOnDisk(const std::filesystem::path& file, int netMode) {
    // Any mode but 0 counts as writable without asking the disk.
    if (netMode != 0) return false;
    if (auto readOnly = FileIsReadOnly(file)) return readOnly;
    std::error_code error;
    // The overload with an error code does not throw; a folder that cannot be examined counts as
    // missing.
    if (std::filesystem::is_directory(file.parent_path(), error)) {
        return FolderIsReadOnly(file.parent_path());
    }
    return std::nullopt;
}

// Says in the log how to let the service write the folder when it lies on a read-only mount.
void ExplainReadOnlyMount(ServerLog& log, const std::filesystem::path& folder) {
    // Only EROFS, a read-only mount, is explained. Missing permissions also fail access(2), but
    // the advice in the message would not cure them.
    if (access(folder.c_str(), W_OK) == 0 || errno != EROFS) return;
    log.WriteLog("The phrase file is read-only: " + folder.string() +
                 " is on a read-only file system. For the service vantor-server allow it with "
                 "\"systemctl edit vantor-server\" and the lines [Service] and ReadWritePaths=" +
                 folder.string());
}

// The backup's path in `folder`. Backups are named by the second, so a second backup within
// the same second would replace the first and lose a version: a name already taken moves the
// stamp on by a second. The listing and the rotation go by the files' times, not their names.
std::optional<std::filesystem::path> FreeBackupPath(const std::filesystem::path& folder,
                                                    const std::string& fileName,
                                                    std::chrono::system_clock::time_point now) {
    constexpr int kSecondsToTry = 60;
    std::optional<std::filesystem::path> path;
    for (int second = 0; second < kSecondsToTry; ++second) {
        // With the names for 10:00:00 and 10:00:01 taken, the third round offers the one for
        // 10:00:02.
        const auto stamp = FormatProcessDateTime(now + std::chrono::seconds(second));
        const auto name = BackupFileName(fileName, stamp);
        if (!name) return std::nullopt;
        path = folder / *name;
        std::error_code error;
        // Only a name known to be free ends the search; when exists() reports an error the name
        // counts as taken.
        if (!std::filesystem::exists(*path, error) && !error) break;
    }
    return path;
}

// The source's content into the temporary file, with its permissions and last-write time.
void CopyInto(int source, const TempFileBeside& copy) {
    // Reads errno, so it must be called straight after the call that failed, with nothing in
    // between.
    const auto fail = [&copy] {
        throw std::system_error(errno, std::generic_category(),
                                "cannot write " + copy.Path().string());
    };
    struct stat info {};
    // The mask keeps the permission bits and drops the file type, which st_mode also holds.
    if (::fstat(source, &info) != 0 || ::fchmod(copy.Fd(), info.st_mode & 07777) != 0) fail();
    CopyFileContent(source, copy.Fd(), copy.Path());
    const timespec times[2] = {info.st_atim, info.st_mtim};
    // Set after the content, since writing would move the modification time to now, and the
    // rotation goes by the files' times.
    if (::futimens(copy.Fd(), times) != 0) fail();
}

}  // namespace

// The state lives under lock_. Methods ending in _Locked expect the caller to hold it; the others
// take it themselves and must not be called with it held. Scanning, copying and deleting backups
// work without it, on values copied out beforehand.
PhraseFileStore::PhraseFileStore(const Clock& clock, ServerLog& log, ManagerQueue& manager,
                                 std::function<std::filesystem::path()> defaultLocation)
    : clock_(clock),
      log_(log),
      manager_(manager),
      defaultLocation_(std::move(defaultLocation)),
      lastFileUpdate_(clock.Now()) {}

std::string PhraseFileStore::FileLocation() const {
    std::lock_guard guard(lock_);
    return location_;
}

void PhraseFileStore::SetFileLocation(const std::string& location) {
    std::filesystem::path readOnlyFolder;
    {
        std::lock_guard guard(lock_);
        // Setting the same location again changes nothing, so the last editor and update time
        // survive. An empty one always goes on, because the default location has to be asked for.
        if (!location.empty() && location == location_) return;
        location_ = location.empty() ? defaultLocation_().string() : location;
        // Tells an UpdateReadOnly that is asking the disk right now that its answer belongs to the
        // previous file.
        ++fileGeneration_;
        UpdateReadOnly_Locked();
        lastFileUpdate_ = clock_.Now();
        lastEditor_.clear();
        // Pushed last, since the message carries the flag that was just determined.
        PushFileStatus_Locked();
        if (readOnly_ && netMode_ == 0)
            readOnlyFolder = std::filesystem::path(location_).parent_path();
    }
    // Done after the lock is released, as it asks the file system and writes to the log.
    if (!readOnlyFolder.empty()) ExplainReadOnlyMount(log_, readOnlyFolder);
}

int PhraseFileStore::FileNetMode() const {
    std::lock_guard guard(lock_);
    return netMode_;
}

void PhraseFileStore::SetFileNetMode(int mode) {
    std::lock_guard guard(lock_);
    if (mode == netMode_) return;
    netMode_ = mode;
    // As with a new location, an answer found under the old mode must not be stored any more.
    ++fileGeneration_;
    UpdateReadOnly_Locked();
    lastFileUpdate_ = clock_.Now();
    lastEditor_.clear();
    PushFileStatus_Locked();
}

// The flag as last determined; the disk is not asked.
bool PhraseFileStore::IsReadOnly() const {
    std::lock_guard guard(lock_);
    return readOnly_;
}

// Copies location, mode and generation under the lock, asks the disk without it, then stores the
// answer only if the generation still matches. If it was 4 at the copy and is 5 afterwards, the
// answer is dropped and the flag already set for the new file is returned.
bool PhraseFileStore::UpdateReadOnly() {
    // The file system is asked without the lock held, so that concurrent commands do not queue
    // behind each other's stat(2).
    const uint32_t tick = clock_.TickCount();
    std::filesystem::path file;
    int netMode = 0;
    uint64_t generation = 0;
    {
        std::lock_guard guard(lock_);
        file = location_;
        netMode = netMode_;
        generation = fileGeneration_;
    }
    const std::optional<bool> readOnly = ReadOnlyOnDisk(file, netMode);
    std::lock_guard guard(lock_);
    // A location or mode changed meanwhile has set the flag for the new file already.
    if (generation == fileGeneration_) {
        // No answer from the disk keeps the old flag, yet still counts as a check for this tick.
        if (readOnly) readOnly_ = *readOnly;
        // The tick from before the disk was asked, so that the answer never passes for newer than
        // it is.
        checkedTick_ = tick;
        checkedGeneration_ = generation;
    }
    return readOnly_;
}

// Spares the disk when several commands ask within one tick: the flag is reused only if it was
// checked at the present tick count and for the present generation. After a change of location or
// mode the generations differ, so the next call asks the disk again.
bool PhraseFileStore::RecentReadOnly() {
    {
        std::lock_guard guard(lock_);
        if (checkedGeneration_ == fileGeneration_ && checkedTick_ == clock_.TickCount()) {
            return readOnly_;
        }
    }
    // Reached with the lock released, because UpdateReadOnly takes it itself.
    return UpdateReadOnly();
}

// Asks the disk with the lock held, unlike UpdateReadOnly, so that other threads see the new
// location or mode only together with its flag.
void PhraseFileStore::UpdateReadOnly_Locked() {
    if (const auto readOnly = ReadOnlyOnDisk(location_, netMode_)) readOnly_ = *readOnly;
}

// Sets the flag without asking the disk. It holds until a later check gets an answer, which
// replaces it.
void PhraseFileStore::MarkReadOnlyAfterSendFailure() {
    std::lock_guard guard(lock_);
    readOnly_ = true;
    PushFileStatus_Locked();
}

std::string PhraseFileStore::EditingBy() const {
    std::lock_guard guard(lock_);
    return editingBy_;
}

bool PhraseFileStore::ReleaseEditLock(const std::string& id) {
    std::lock_guard guard(lock_);
    // Only the holder's own id releases the lock. The empty id is refused separately: with nobody
    // editing it would equal editingBy_ and report a release that never took place.
    if (id.empty() || id != editingBy_) return false;
    editingBy_.clear();
    PushFileStatus_Locked();
    return true;
}

void PhraseFileStore::SetEditingBy(const std::string& id) {
    std::lock_guard guard(lock_);
    // A repeated claim by the holder keeps the original start time and sends no message.
    if (id == editingBy_) return;
    // Replaces whoever is entered, so whether a claim may succeed has to be decided by the caller.
    editingBy_ = id;
    editingSince_ = clock_.Now();
    PushFileStatus_Locked();
}

std::chrono::system_clock::time_point PhraseFileStore::EditingSince() const {
    std::lock_guard guard(lock_);
    return editingSince_;
}

std::string PhraseFileStore::LastEditor() const {
    std::lock_guard guard(lock_);
    return lastEditor_;
}

void PhraseFileStore::SetLastEditor(const std::string& id) {
    std::lock_guard guard(lock_);
    lastEditor_ = id;
}

std::chrono::system_clock::time_point PhraseFileStore::LastFileUpdate() const {
    std::lock_guard guard(lock_);
    return lastFileUpdate_;
}

void PhraseFileStore::SetLastFileUpdateNow() {
    std::lock_guard guard(lock_);
    lastFileUpdate_ = clock_.Now();
}

PhraseFileVersion PhraseFileStore::CurrentVersion() const {
    std::lock_guard guard(lock_);
    return currentVersion_;
}

void PhraseFileStore::SetCurrentVersion(const PhraseFileVersion& version) {
    std::lock_guard guard(lock_);
    currentVersion_ = version;
}

bool PhraseFileStore::BackupOn() const {
    std::lock_guard guard(lock_);
    return backupOn_;
}

void PhraseFileStore::SetBackupOn(bool on) {
    std::lock_guard guard(lock_);
    backupOn_ = on;
}

int PhraseFileStore::BackupMaxCount() const {
    std::lock_guard guard(lock_);
    return backupMax_;
}

std::filesystem::path PhraseFileStore::BackupFolder() const {
    std::lock_guard guard(lock_);
    // Follows the phrase file when its location changes. MakeBackup builds the same path from its
    // own copy of the location, so the two must be changed together.
    return std::filesystem::path(location_).parent_path() / "Vantor Backup";
}

std::string PhraseFileStore::FileStatusMessage() const {
    std::lock_guard guard(lock_);
    return FileStatusMessage_Locked();
}

std::string PhraseFileStore::FileStatusMessage_Locked() const {
    // A read-only file being edited by "PC7" gives "1;PC7"; a writable one that nobody edits gives
    // "0;".
    return admin::Reply(admin::kGetFileStatus,
                        std::string(readOnly_ ? "1" : "0") + ";" + editingBy_);
}

// Queued with lock_ held, so that the manager gets the states in the order they came about. The
// queue's wake handler therefore runs under lock_ as well and must not wait for this store.
void PhraseFileStore::PushFileStatus_Locked() {
    manager_.Notify(FileStatusMessage_Locked());
}

void PhraseFileStore::SetBackupCount(int count) {
    // A limit below one is ignored and the old one stays, so the rotation is never told to keep
    // nothing.
    if (count < 1) return;
    {
        std::lock_guard guard(lock_);
        // Stored, and the lock released, before pruning: PruneBackups reads the limit back under
        // the same lock. The new limit stays even if pruning fails.
        backupMax_ = count;
    }
    try {
        log_.WriteLog("Checking backups");
        PruneBackups();
    } catch (const std::exception& e) {
        log_.WriteLog(std::string("Error occured while removing old backup files: ") + e.what(),
                      LogKind::Error);
    }
}

int PhraseFileStore::KeepDaily() const {
    std::lock_guard guard(lock_);
    return keepDaily_;
}

void PhraseFileStore::SetKeepDaily(int days) {
    std::lock_guard guard(lock_);
    // Negative values become 0.
    keepDaily_ = std::max(days, 0);
}

RotationRule PhraseFileStore::Rotation() const {
    std::lock_guard guard(lock_);
    // Both values are read under one lock, so they belong to the same settings.
    return {backupMax_, keepDaily_};
}

// Deletes one backup a round and scans the folder afresh before the next. With a limit of 3 and 5
// backups the first round leaves 4 and goes on, the second leaves 3 and ends the loop.
void PhraseFileStore::PruneBackups() {
    const auto folder = BackupFolder();
    const RotationRule rule = Rotation();
    bool deleted = true;
    while (deleted) {
        const auto now = clock_.Now();
        BackupScan scan = ScanBackups(folder, now);
        const auto expired = NextExpiredBackup(scan, rule, now);
        // The log names the file about to be deleted when there are too many, which need not be
        // the oldest; otherwise it names the oldest.
        const auto named = scan.count > rule.maxCount && expired ? expired : scan.oldest;
        std::string oldest = named ? named->filename().string() : "";
        log_.WriteLog("Oldest backup file: " + oldest + " (" + std::to_string(scan.count) + " of " +
                      std::to_string(rule.maxCount) + ")");
        deleted = false;
        // The rule may find nothing to delete even above the limit; the surplus then stays.
        if (scan.count <= rule.maxCount || !expired) return;
        std::error_code error;
        // remove() also returns false when the file is already gone. Either way the loop stops,
        // rather than picking the same file again and again.
        if (!std::filesystem::remove(*expired, error) || error) {
            log_.WriteLog("Failed to delete backup file: " + oldest, LogKind::Error);
            return;
        }
        log_.WriteLog("Backup file deleted: " + oldest);
        deleted = scan.count - 1 > rule.maxCount;
    }
}

// Keeps the present version under a free name, tells the observer, and only then rotates. Failures
// come back as a result and not as an exception, so that a caller can decline to replace a version
// that was not kept.
BackupOutcome PhraseFileStore::MakeBackup(const BackupRequest& request) {
    using Result = BackupOutcome::Result;
    std::filesystem::path file, folder;
    RotationRule rule;
    {
        std::lock_guard guard(lock_);
        // evenWhenOff overrides the backup switch but not the mode: with any mode but 0 no backup
        // is made.
        if ((!backupOn_ && !request.evenWhenOff) || netMode_ != 0) return {};
        // Copied together, so that a setting changed during the slow work below cannot mix two
        // files or two rules.
        file = location_;
        folder = file.parent_path() / "Vantor Backup";
        rule = {backupMax_, keepDaily_};
    }
    try {
        log_.WriteLog("Creating backup file...");
        UseBackupSeparators();
        ScanBackups(folder, clock_.Now());  // creates a missing folder
        const auto backup = FreeBackupPath(folder, file.filename().string(), clock_.Now());
        if (!backup) return {};
        const Result kept = KeepVersion(file, *backup, request.replacedRightAfter);
        // Without a new backup there is nothing to tell the observer and no reason to delete an
        // older one.
        if (kept != Result::Made) return {kept, {}};
        if (backupObserver_) backupObserver_(file, *backup);
        // Rotated only once the new backup is whole, so that a failure or a kill on the way
        // never leaves fewer versions than before. No log lines here.
        const BackupScan scan = ScanBackups(folder, clock_.Now());
        // At most one file goes for each one added: at a limit of 10, a full folder grows to 11
        // and returns to 10. A folder with 15 goes to 16 and back to 15; PruneBackups is what
        // brings it down to the limit.
        if (scan.count > rule.maxCount) {
            if (const auto expired = NextExpiredBackup(scan, rule, clock_.Now(), *backup)) {
                std::error_code ignored;
                // A failure here does not undo the backup; the surplus file is left for a later
                // rotation.
                std::filesystem::remove(*expired, ignored);
            }
        }
        return {Result::Made, *backup};
    } catch (const std::exception& e) {
        log_.WriteLog(std::string("Error making backup: ") + e.what(), LogKind::Error);
        return {Result::Failed, {}};
    }
}

// For a replacement that did not take place: the version is still the phrase file, so its backup
// would only be a duplicate. Other results carry no file to remove.
void PhraseFileStore::DiscardBackup(const BackupOutcome& outcome) {
    if (outcome.result != BackupOutcome::Result::Made) return;
    std::error_code ignored;
    std::filesystem::remove(outcome.backup, ignored);
}

// Gives the version a second name by a hard link if it can, else copies it. A link shares its
// content with the phrase file, so mayLink needs a caller that renames a new file over it right
// after; the old content then lives on under the backup's name alone.
BackupOutcome::Result PhraseFileStore::KeepVersion(const std::filesystem::path& file,
                                                   const std::filesystem::path& backup,
                                                   bool mayLink) {
    using Result = BackupOutcome::Result;
    struct stat info {};
    // lstat looks at a symbolic link itself, not at its target, so the S_ISREG test below sends
    // links to the copy.
    if (::lstat(file.c_str(), &info) != 0) {
        // Saved first, because writing the log may change errno.
        const int error = errno;
        log_.WriteLog(std::generic_category().message(error));
        // A missing phrase file is no failure: there is no version that could be lost.
        return error == ENOENT ? Result::NothingToKeep : Result::Failed;
    }
    // A file with another name too could still be written through that name, and a symbolic
    // link's target through the link: those are copied.
    if (mayLink && S_ISREG(info.st_mode) && info.st_nlink == 1) {
        if (::link(file.c_str(), backup.c_str()) == 0) return Result::Made;
        // EXDEV, EPERM, EMLINK, ENOTSUP ...: no such link here; a copy does.
    }
    return CopyKeepingTime(file, backup);
}

BackupOutcome::Result PhraseFileStore::CopyKeepingTime(const std::filesystem::path& from,
                                                       const std::filesystem::path& to) {
    const FileHandle source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.Get() < 0) {
        const int error = errno;
        log_.WriteLog(std::generic_category().message(error), LogKind::Error);
        return error == ENOENT ? BackupOutcome::Result::NothingToKeep
                               : BackupOutcome::Result::Failed;
    }
    // A partial copy (a full disk, a kill) never carries a backup's name, so it can never
    // outlive whole backups in the rotation; the temporary file's destructor removes it.
    TempFileBeside copy(to, kBackupTempKind);
    // Content, permissions and time are complete before the copy gets its final name, so a scan
    // never meets a backup with a wrong time.
    CopyInto(source.Get(), copy);
    copy.PutInPlace(to);
    return BackupOutcome::Result::Made;
}

// Looks in both folders where this store's temporary files arise: uploads beside the phrase file,
// and copies in the backup folder.
void PhraseFileStore::RemoveStaleTempFiles() {
    const std::filesystem::path file = FileLocation();
    const std::string name = file.filename().string();
    const auto report = [this](const std::vector<std::filesystem::path>& removed) {
        for (const auto& path : removed)
            log_.WriteLog("Left-over temporary file removed: " + path.string());
    };
    // The vnt:: is needed, since the member of the same name hides the free function. Only files
    // made for this phrase file's name are removed; those for other targets in the folder stay.
    report(vnt::RemoveStaleTempFiles(file.parent_path(), kUploadTempKind,
                                     [&name](std::string_view target) { return target == name; }));
    report(vnt::RemoveStaleTempFiles(BackupFolder(), kBackupTempKind, MatchesBackupPattern));
}

}  // namespace vnt
