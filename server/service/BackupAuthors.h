// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Who saved each version of the phrase file: the workstation whose upload replaced it (its
// client ID and IP address) or the administrator whose restore did (the user name of the
// manager's connection), and when. The record of the current file passes to each backup made
// of it, so the history names the author of every version it holds. Kept in an index file of
// its own in the backup folder ("authors.txt": one entry per line, fields separated by tabs),
// rewritten whole on every change; entries of backups that no longer exist are dropped then.
// A backup whose content is not the one recorded (the file was replaced by other means, or
// before authors were recorded) gets no entry: its author is unknown.
//
// Thread-safe: uploads record from connection threads, restores from the main loop. Failures
// are logged and never stop the upload or the restore.
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vnt {

class ServerLog;

struct SavedBy {
    enum class Kind { Client, Admin };
    Kind kind = Kind::Client;
    std::string who;  // the client ID, or the administrator's user name
    std::string ip;   // the workstation's address; empty for the administrator
    std::chrono::system_clock::time_point at;

    bool operator==(const SavedBy&) const = default;
};

class BackupAuthors {
  public:
    static constexpr const char* kIndexName = "authors.txt";

    explicit BackupAuthors(ServerLog& log) : log_(log) {}

    // The phrase file at `phraseFile`, whose backups go to `backupFolder`, now holds the content
    // `author` saved.
    void FileReplaced(const std::filesystem::path& phraseFile,
                      const std::filesystem::path& backupFolder, const SavedBy& author);
    // `backup` (in the backup folder) is a copy of the phrase file, its last-write time kept,
    // just made.
    void BackupMade(const std::filesystem::path& phraseFile, const std::filesystem::path& backup);
    // The authors of the backups in `backupFolder`, by backup file name.
    std::map<std::string, SavedBy> Authors(const std::filesystem::path& backupFolder) const;
    // Removes the temporary files of the index in `backupFolder` that a killed server left
    // (no writer holds them); returns their paths.
    std::vector<std::filesystem::path> RemoveLeftovers(
        const std::filesystem::path& backupFolder) const;

    // The user name of the manager connected now, who is the author of a restore.
    void SetAdministrator(std::string user);
    std::string Administrator() const;

  private:
    mutable std::mutex lock_;
    ServerLog& log_;
    std::string administrator_;
};

}  // namespace vnt
