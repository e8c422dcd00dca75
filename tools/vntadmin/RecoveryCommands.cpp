// SPDX-License-Identifier: GPL-3.0-or-later
// vntadmin's commands for recovering the phrase file: its backups, the restore of one of them
// and the release of the edit lock.
#include <algorithm>

#include "client/admin/BackupRecord.h"
#include "tools/vntadmin/AdminCommandParts.h"
#include "tools/vntadmin/AdminCommands.h"
#include "tools/vntadmin/JsonDocuments.h"
#include "tools/vntadmin/TextTable.h"
#include "wire/AdminWords.h"

namespace vnt {
namespace {

// The text after word + ";" in a reply value, if the value starts so.
std::optional<std::string> ValueAfter(const std::string& value, std::string_view word) {
    // The semicolon is part of the match, so the bare word or a longer word that starts the same
    // gives nothing. What follows it may be empty.
    const std::string prefix = std::string(word) + ";";
    if (!value.starts_with(prefix)) return std::nullopt;
    return value.substr(prefix.size());
}

// Who saved a backup's version, as the table shows it; "unknown" when the server did not say.
std::string SavedByText(const BackupRecord& backup) {
    if (!backup.savedBy) return admin::kUnknownBackup;
    // A restore is marked as such instead of showing an address.
    if (backup.savedBy->kind == "admin") return backup.savedBy->who + " (restore)";
    return backup.savedBy->who + " (" + backup.savedBy->ip + ")";
}

std::string FormatBackupTable(const std::vector<BackupRecord>& backups) {
    if (backups.empty()) return "No backups.\n";
    std::vector<TextRow> rows = {{"NAME", "SIZE", "TIME", "SAVED BY"}};
    for (const BackupRecord& backup : backups)
        rows.push_back(
            {backup.name, std::to_string(backup.size), backup.time, SavedByText(backup)});
    return FormatTextTable(rows);
}

// What a refused "restorebackup:" reply means; empty for success.
std::string RestoreFailure(const std::string& reply, const std::string& name) {
    // Fixed replies are compared whole, while those that carry a holder or a reason go through
    // ValueAfter. A reply not known here counts as a failure, so nothing unexpected is reported as
    // a restore.
    if (reply == admin::kDone) return "";
    if (reply == admin::kUnknownBackup) return "no backup named " + name;
    if (auto holder = ValueAfter(reply, admin::kLockedBy)) return *holder + " holds the edit lock";
    if (reply == admin::kReadOnly) return "the phrase file is read-only";
    if (reply == admin::kNotShared)
        return "the server does not transfer the phrase file (file mode)";
    if (reply == admin::kChangedMeanwhile)
        return "the phrase file changed meanwhile; nothing was restored";
    if (auto reason = ValueAfter(reply, admin::kFailedBecause))
        return "the restore failed: " + *reason;
    return "unexpected reply " + reply;
}

}  // namespace

int AdminCommands::Backups(const Arguments& arguments) {
    ExpectArguments(arguments, 0, "backups");
    const std::vector<std::string> messages = session_.Exchange({admin::kGetBackups});
    // The end marker tells an empty list from a missing or incomplete answer: with the marker and
    // no records the command succeeds and prints "No backups."
    if (std::find(messages.begin(), messages.end(), admin::kBackupsEnd) == messages.end())
        return Failed("the server did not list its backups");
    const std::vector<BackupRecord> backups = CollectBackups(messages);
    Emit(FormatBackupTable(backups), {{"backups", BackupsJson(backups)}});
    return 0;
}

int AdminCommands::Restore(const Arguments& arguments) {
    Arguments names = arguments;
    // The flag may stand before or after the name. It is taken out of a copy first, so that the
    // count check sees the name alone.
    const auto yes = std::find(names.begin(), names.end(), "--yes");
    const bool confirmed = yes != names.end();
    if (confirmed) names.erase(yes);
    ExpectArguments(names, 1, "restore NAME [--yes]");
    const std::string& name = names[0];
    // The list is fetched before asking, to check the name and to show the backup's time in the
    // question. The server still decides afterwards and may refuse.
    const std::vector<BackupRecord> backups =
        CollectBackups(session_.Exchange({admin::kGetBackups}));
    const auto chosen = std::find_if(backups.begin(), backups.end(),
                                     [&name](const BackupRecord& b) { return b.name == name; });
    if (chosen == backups.end()) return Failed("no backup named " + name);
    if (!confirmed) {
        // Three outcomes: no value when there is no confirm_ or it got no answer, false for a
        // refusal, true to go on. The first must not count as consent, so it ends with a hint at
        // --yes.
        const std::optional<bool> answer =
            confirm_ ? confirm_("Replace the phrase file with the backup of " + chosen->time +
                                " (" + name + ")?")
                     : std::nullopt;
        if (!answer) return Failed("restore asks for confirmation: add --yes to run it unasked");
        if (!*answer) return Failed("nothing restored");
    }
    // The same word starts the command and picks its reply out of the messages that come back.
    const std::optional<std::string> reply =
        LastReply(session_.Exchange({admin::kRestoreBackup + name}), admin::kRestoreBackup);
    if (!reply) return Failed("the server did not answer the restore");
    // An empty text means success; anything else is the message to show.
    if (const std::string failure = RestoreFailure(*reply, name); !failure.empty())
        return Failed(failure);
    Emit("phrase file restored from " + name + '\n', {{"restored", name}});
    return 0;
}

int AdminCommands::ReleaseLock(const Arguments& arguments) {
    if (arguments.size() > 1) throw UsageError("usage: vntadmin release-lock [ID]");
    // The ID becomes part of the command, so it is checked before anything is sent.
    if (!arguments.empty()) CheckId(arguments[0]);
    // Without an ID the plain command is sent, with one the command that names the holder. The
    // replies to both are looked up under kReleaseLockOf.
    const std::string command =
        arguments.empty() ? std::string(admin::kReleaseLock) : admin::kReleaseLockOf + arguments[0];
    const std::optional<std::string> reply =
        LastReply(session_.Exchange({command}), admin::kReleaseLockOf);
    if (!reply) return Failed("the server did not answer the release");
    // The reply names whoever held the lock, which is how the command can report it when no ID was
    // given.
    if (auto holder = ValueAfter(*reply, admin::kDone)) {
        Emit("edit lock of " + *holder + " released\n", {{"released_from", *holder}});
        return 0;
    }
    if (auto holder = ValueAfter(*reply, admin::kHeldByOther))
        return Failed("the edit lock is held by " + *holder + "; nothing released");
    // Any other reply is taken to mean that there was no such lock. That is a failure if a holder
    // was named, but a success without an ID, as the lock is free either way; the JSON then holds
    // null.
    if (!arguments.empty()) return Failed(arguments[0] + " does not hold the edit lock");
    Emit("nobody holds the edit lock\n", {{"released_from", nullptr}});
    return 0;
}

}  // namespace vnt
