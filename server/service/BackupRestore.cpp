// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/BackupRestore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <system_error>

#include "common/TempFileBeside.h"
#include "server/service/AuthorNotes.h"
#include "server/service/DateTimeFormat.h"
#include "server/service/FileContentCopy.h"
#include "server/service/FileFreshness.h"
#include "server/service/PhraseFileReplacement.h"
#include "server/service/VantorService.h"
#include "wire/AdminWords.h"

namespace vnt {
namespace {

using Result = RestoreOutcome::Result;

// Which file stands at a path: a rename over it (an upload) or a write into it changes this.
struct FileIdentity {
    // An upload's rename puts another inode at the path. The device belongs to the comparison
    // because inode numbers are unique only within one file system.
    dev_t device = 0;
    ino_t inode = 0;
    // A write into the same file leaves device and inode as they were, so the modification time
    // and the size have to reveal it.
    int64_t modifiedNs = 0;
    off_t size = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A file that cannot be examined gives nothing, and two such results compare equal: a file absent
// both before the copy and at the last check counts as unchanged, one that appeared in between
// does not.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    // Whole nanoseconds tell apart two writes within one second: 2 s and 5 ns become 2000000005.
    return FileIdentity{info.st_dev, info.st_ino,
                        info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec, info.st_size};
}

// The backup's content in a temporary file beside the phrase file, with the phrase file's
// permissions and owner.
void FillReplacement(TempFileBeside& replacement, const std::filesystem::path& backup,
                     const std::filesystem::path& phraseFile) {
    // Listed as a regular file; one swapped for a link since is not followed.
    const FileHandle source(::open(backup.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // With O_NOFOLLOW the open fails when the last part of the path is a symbolic link. The
    // exception ends in RestoreBackup, which reports its text as the failure.
    if (source.Get() < 0)
        throw std::system_error(errno, std::generic_category(), "cannot open " + backup.string());
    // Called before the content goes in, so that nothing is copied while the file still has only
    // the mode it was created with.
    replacement.KeepModeAndOwnerOf(phraseFile);
    CopyFileContent(source.Get(), replacement.Fd(), replacement.Path());
}

// Why the phrase file may not be replaced now; nothing when it may. Caller holds ServerLock.
std::optional<RestoreOutcome> Refusal_Locked(PhraseFileStore& phrases) {
    // The edit lock is tested first, so a file that is both locked and read-only is reported as
    // locked, with the holder's ID for the administrator.
    if (std::string holder = phrases.EditingBy(); !holder.empty())
        return RestoreOutcome{Result::Locked, std::move(holder)};
    if (phrases.UpdateReadOnly()) return RestoreOutcome{Result::ReadOnly, ""};
    return std::nullopt;
}

// An early answer that spares the copy when the restore is refused anyway. The lock is released on
// return, so the answer can be outdated at once; Replace therefore asks again just before the
// rename.
std::optional<RestoreOutcome> Refusal(VantorService& service) {
    std::shared_lock guard(service.Registry().ServerLock());
    return Refusal_Locked(service.PhraseFile().Store());
}

// Copies first, then lets ReplacePhraseFile decide and rename, and touches the store's notes only
// after a placed file. What the copy throws is left to RestoreBackup.
RestoreOutcome Replace(VantorService& service, const std::filesystem::path& backup) {
    PhraseFileStore& phrases = service.PhraseFile().Store();
    const std::filesystem::path file = phrases.FileLocation();
    // Must be read before the copy starts. Taken later, it could already describe an upload that
    // arrived during the copy, and that upload would then be overwritten.
    const std::optional<FileIdentity> before = IdentityOf(file);
    TempFileBeside replacement(file, kUploadTempKind, 0666);
    FillReplacement(replacement, backup, file);
    // Filled by the callback below through its reference: the callback itself can only answer yes
    // or no, and the reason is needed after the call.
    std::optional<RestoreOutcome> refusal;
    const ReplacementOutcome outcome =
        ReplacePhraseFile(service, {.content = replacement,
                                    .target = file,
                                    .backupEvenWhenOff = true,
                                    .allowed_Locked =
                                        [&] {
                                            // ServerLock is already held here. Calling Refusal
                                            // instead would lock the same mutex again on this
                                            // thread, which a shared_mutex does not permit.
                                            refusal = Refusal_Locked(phrases);
                                            // If the file had inode 41 before the copy and an
                                            // upload has since put inode 57 there, the identities
                                            // differ and the restore gives way to the upload.
                                            if (!refusal && IdentityOf(file) != before)
                                                refusal = RestoreOutcome{Result::Changed, ""};
                                            return !refusal;
                                        },
                                    .author = RestoreAuthor(service)});
    if (outcome.result == ReplacementOutcome::Result::BackupFailed)
        return {Result::Failed, "the current phrase file could not be backed up"};
    // A refusal means that the callback said no, so the notes about a new version below must not
    // be made.
    if (refusal) return *refusal;
    // Exclusive, because the store's last editor and update time change here; the check in Refusal
    // takes the lock shared.
    std::unique_lock guard(service.Registry().ServerLock());
    if (outcome.placed.Known()) NoteCurrentVersion_Locked(service, outcome.placed);
    phrases.SetLastEditor("");
    phrases.SetLastFileUpdateNow();
    return {Result::Restored, ""};
}

}  // namespace

std::vector<BackupInfo> PhraseFileBackups(VantorService& service) {
    PhraseFileStore& phrases = service.PhraseFile().Store();
    const std::filesystem::path file = phrases.FileLocation();
    return ListBackups(phrases.BackupFolder(), file.filename().string());
}

// The checks run before any copying, and each refusal has its own result. An exception out of
// Replace becomes Failed, so the caller can still send a reply.
RestoreOutcome RestoreBackup(VantorService& service, std::string_view name) {
    PhraseFileStore& phrases = service.PhraseFile().Store();
    if (phrases.FileNetMode() != 0) return {Result::NotShared, ""};
    const std::vector<BackupInfo> backups = PhraseFileBackups(service);
    // Points into `backups`, which must stay alive and unchanged as long as `chosen` is used, down
    // to the log lines.
    const BackupInfo* chosen = FindListedBackup(backups, name);
    if (!chosen) return {Result::UnknownName, ""};
    if (auto refusal = Refusal(service)) return *refusal;
    RestoreOutcome outcome;
    try {
        // The path is built from the listed name, not from the caller's text.
        outcome = Replace(service, phrases.BackupFolder() / chosen->name);
    } catch (const std::exception& failure) {
        outcome = {Result::Failed, failure.what()};
    }
    // Refusals are neither logged nor sent to the manager as a status; they go back to the caller
    // alone.
    if (outcome.result == Result::Restored) {
        service.WriteLog("The administrator restored the phrase file from the backup " +
                         chosen->name);
        service.NotifyManager(phrases.FileStatusMessage());
    } else if (outcome.result == Result::Failed) {
        service.WriteLog("Error restoring backup " + chosen->name + ": " + outcome.detail,
                         LogKind::Error);
    }
    return outcome;
}

std::string BackupListMessage(const BackupInfo& backup) {
    return admin::Reply(admin::kBackupRecord, backup.name + ";" + std::to_string(backup.size) +
                                                  ";" + FormatProcessDateTime(backup.lastWrite));
}

std::string RestoreReply(const RestoreOutcome& outcome) {
    const auto reply = [](std::string_view value) {
        return admin::Reply(admin::kRestoreBackup, value);
    };
    switch (outcome.result) {
        case Result::Restored:
            return reply(admin::kDone);
        case Result::UnknownName:
            return reply(admin::kUnknownBackup);
        case Result::Locked:
            // A lock held by PC7 gives "restorebackup:locked;PC7".
            return reply(std::string(admin::kLockedBy) + ";" + outcome.detail);
        case Result::ReadOnly:
            return reply(admin::kReadOnly);
        case Result::NotShared:
            return reply(admin::kNotShared);
        case Result::Changed:
            return reply(admin::kChangedMeanwhile);
        // Leaves the switch for the return below, which also gives the function a value for a
        // result outside the enumerators.
        case Result::Failed:
            break;
    }
    return reply(std::string(admin::kFailedBecause) + ";" + outcome.detail);
}

}  // namespace vnt
