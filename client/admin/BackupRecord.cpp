// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/admin/BackupRecord.h"

#include <charconv>

#include "client/admin/ReplyDispatcher.h"
#include "wire/AdminWords.h"

namespace vnt {
namespace {

// Takes the text before the next ";" and removes it with its ";"; the rest when none is left.
std::string TakeField(std::string_view& rest) {
    const size_t end = rest.find(';');
    std::string field(rest.substr(0, end));
    // Without the npos case, end + 1 would wrap to 0 and the last field would stay in rest, to be
    // taken again.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return field;
}

}  // namespace

// Splits from the right: "a;b.vnt;120;T" has its last two separators at 11 and 7, which gives the
// name "a;b.vnt", the size 120 and the time "T". An empty name is refused, an empty time is not.
std::optional<BackupRecord> ParseBackupRecord(std::string_view payload) {
    const size_t timeAt = payload.rfind(';');
    // Position 0 is refused here because timeAt - 1 would wrap and make the next search cover the
    // whole text.
    if (timeAt == std::string_view::npos || timeAt == 0) return std::nullopt;
    const size_t sizeAt = payload.rfind(';', timeAt - 1);
    if (sizeAt == std::string_view::npos || sizeAt == 0) return std::nullopt;
    const std::string_view size = payload.substr(sizeAt + 1, timeAt - sizeAt - 1);
    BackupRecord record;
    const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), record.size);
    // Checking end refuses a number with trailing text such as "12x"; a value too large for 64
    // bits comes back as an error.
    if (error != std::errc() || end != size.data() + size.size() || size.empty())
        return std::nullopt;
    record.name = payload.substr(0, sizeAt);
    record.time = payload.substr(timeAt + 1);
    return record;
}

void ApplyBackupAuthor(BackupRecord& record, std::string_view payload) {
    record.modified = TakeField(payload);
    BackupAuthor author;
    author.savedAt = TakeField(payload);
    author.kind = TakeField(payload);
    author.ip = TakeField(payload);
    author.who = std::string(payload);  // the last field, ";" and all
    // Any other kind, the empty one included, clears the author but keeps the modified time set
    // above.
    if (author.kind == "client" || author.kind == "admin")
        record.savedBy = std::move(author);
    else
        record.savedBy.reset();
}

std::vector<BackupRecord> CollectBackups(const std::vector<std::string>& messages) {
    std::vector<BackupRecord> backups;
    bool lastRead = false;  // whether the last "backup:" could be read
    ReplyDispatcher dispatcher;
    dispatcher.On(admin::kBackupRecord, [&](std::string_view payload) {
        std::optional<BackupRecord> backup = ParseBackupRecord(payload);
        lastRead = backup.has_value();
        if (backup) backups.push_back(std::move(*backup));
    });
    dispatcher.On(admin::kBackupAuthor, [&](std::string_view payload) {
        // An author line after an unreadable backup must not land on the backup before it, and
        // backups may still be empty then, so back() depends on this flag. Clearing it afterwards
        // lets a backup take one author line at most.
        if (lastRead) ApplyBackupAuthor(backups.back(), payload);
        lastRead = false;
    });
    for (const std::string& message : messages) dispatcher.Dispatch(message);
    return backups;
}

}  // namespace vnt
