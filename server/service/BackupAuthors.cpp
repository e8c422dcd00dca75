// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/BackupAuthors.h"

#include <sstream>
#include <vector>

#include "common/AtomicFile.h"
#include "common/IsoTime.h"
#include "common/TempFileBeside.h"
#include "server/service/ServerLog.h"

namespace vnt {
namespace {

// Remembers who saved each backup in an index file inside the backup folder. FileReplaced notes
// the author of the current phrase file with that file's last-write time; BackupMade later passes
// the author on to a backup whose time is the same. Both read the whole index, change it and write
// it back under one lock, so that concurrent updates do not lose each other's entries. Authors
// reads the same file and returns the backup entries by name.
constexpr const char* kFileEntry = "file";
constexpr const char* kBackupEntry = "backup";

struct IndexEntry {
    std::string type;  // kFileEntry (the phrase file itself) or kBackupEntry
    std::string name;  // the file name, no folder
    SavedBy by;
    // The last-write time of the content the entry is about, as the file system counts it.
    std::string contentTime;
};

using Index = std::vector<IndexEntry>;

// The raw tick count of the file clock, used only to test two files for equality. Throws when the
// file's time cannot be read; the callers log that.
std::string ContentTime(const std::filesystem::path& file) {
    return std::to_string(std::filesystem::last_write_time(file).time_since_epoch().count());
}

// A field must not hold the separators of the index.
bool Storable(const std::string& text) {
    return text.find_first_of("\t\r\n") == std::string::npos;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    // getline yields nothing after a final tab, so the empty last field is added by hand: a, tab,
    // b, tab gives three fields.
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

std::optional<IndexEntry> ParseEntry(const std::string& line) {
    const std::vector<std::string> fields = Fields(line);
    // The order is the one WriteIndex uses: type, name, saved-at time, kind, who, IP, content
    // time.
    if (fields.size() != 7 || (fields[0] != kFileEntry && fields[0] != kBackupEntry))
        return std::nullopt;
    const auto at = ParseIsoUtcTime(fields[2]);
    if (!at || (fields[3] != "client" && fields[3] != "admin")) return std::nullopt;
    const auto kind = fields[3] == "client" ? SavedBy::Kind::Client : SavedBy::Kind::Admin;
    return IndexEntry{fields[0], fields[1], {kind, fields[4], fields[5], *at}, fields[6]};
}

// A missing or unreadable index has no entries; lines that cannot be read are left out.
Index ReadIndex(const std::filesystem::path& folder) {
    Index index;
    std::string text;
    try {
        text = ReadWholeFile(folder / BackupAuthors::kIndexName);
    } catch (const std::exception&) {
        return index;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (auto entry = ParseEntry(line)) index.push_back(std::move(*entry));
    return index;
}

// Writes the index without the backups that are gone.
void WriteIndex(const std::filesystem::path& folder, const Index& index) {
    std::string text;
    for (const IndexEntry& entry : index) {
        std::error_code error;
        // Only backups are looked up in this folder; the entry of the phrase file itself is kept
        // without a check.
        if (entry.type == kBackupEntry && !std::filesystem::exists(folder / entry.name, error))
            continue;
        text += entry.type + '\t' + entry.name + '\t' + IsoUtcTime(entry.by.at) + '\t' +
                (entry.by.kind == SavedBy::Kind::Client ? "client" : "admin") + '\t' +
                entry.by.who + '\t' + entry.by.ip + '\t' + entry.contentTime + '\n';
    }
    // The folder may not exist yet when the first author is noted.
    std::filesystem::create_directories(folder);
    WriteFileAtomically(folder / BackupAuthors::kIndexName, text);
}

// Puts the entry in place of the one of the same type and name.
void Replace(Index& index, IndexEntry entry) {
    std::erase_if(index, [&](const IndexEntry& known) {
        return known.type == entry.type && known.name == entry.name;
    });
    index.push_back(std::move(entry));
}

}  // namespace

void BackupAuthors::FileReplaced(const std::filesystem::path& phraseFile,
                                 const std::filesystem::path& backupFolder, const SavedBy& author) {
    const std::string name = phraseFile.filename().string();
    // A tab or line break in a field would shift the fields or split the line on reading, so such
    // an author is not recorded at all.
    if (!Storable(name) || !Storable(author.who) || !Storable(author.ip)) return;
    std::lock_guard guard(lock_);
    try {
        Index index = ReadIndex(backupFolder);
        // Replaces the former entry of the same phrase file, so only its latest author can pass to
        // a backup.
        Replace(index, {kFileEntry, name, author, ContentTime(phraseFile)});
        WriteIndex(backupFolder, index);
    } catch (const std::exception& failure) {
        log_.WriteLog(std::string("Error recording who saved the phrase file: ") + failure.what());
    }
}

// Relies on the backup having the last-write time of the phrase file it was copied from. If the
// phrase file has changed since FileReplaced noted it, the times differ and no author is attached.
void BackupAuthors::BackupMade(const std::filesystem::path& phraseFile,
                               const std::filesystem::path& backup) {
    const std::filesystem::path folder = backup.parent_path();
    const std::string name = backup.filename().string();
    if (!Storable(name)) return;
    std::lock_guard guard(lock_);
    try {
        Index index = ReadIndex(folder);
        const std::string copied = ContentTime(backup);
        for (const IndexEntry& entry : index) {
            if (entry.type == kFileEntry && entry.name == phraseFile.filename().string() &&
                entry.contentTime == copied) {
                Replace(index, {kBackupEntry, name, entry.by, copied});
                // Needed for more than speed: Replace erases from and appends to the vector being
                // walked, which invalidates the loop's iterators.
                break;
            }
        }
        // Written even when no author matched, which also drops the entries of backups that are
        // gone.
        WriteIndex(folder, index);
    } catch (const std::exception& failure) {
        log_.WriteLog(std::string("Error recording who saved the phrase file: ") + failure.what());
    }
}

std::map<std::string, SavedBy> BackupAuthors::Authors(
    const std::filesystem::path& backupFolder) const {
    std::lock_guard guard(lock_);
    std::map<std::string, SavedBy> authors;
    for (IndexEntry& entry : ReadIndex(backupFolder))
        if (entry.type == kBackupEntry) authors[entry.name] = std::move(entry.by);
    return authors;
}

std::vector<std::filesystem::path> BackupAuthors::RemoveLeftovers(
    const std::filesystem::path& backupFolder) const {
    // The index is written through WriteFileAtomically, whose temporary files are of this kind.
    return RemoveStaleTempFiles(backupFolder, kSettingsTempKind,
                                [](std::string_view target) { return target == kIndexName; });
}

// The name is kept in memory only and shares lock_ with the index, so it can be set on one thread
// and read on another.
void BackupAuthors::SetAdministrator(std::string user) {
    std::lock_guard guard(lock_);
    administrator_ = std::move(user);
}

std::string BackupAuthors::Administrator() const {
    std::lock_guard guard(lock_);
    return administrator_;
}

}  // namespace vnt
