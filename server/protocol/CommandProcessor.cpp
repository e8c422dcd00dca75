// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/CommandProcessor.h"

#include <mutex>
#include <shared_mutex>

#include "common/FileVersion.h"
#include "server/protocol/CommandHandlers.h"
#include "server/protocol/ProtocolText.h"
#include "server/protocol/ReplyText.h"
#include "server/service/AuthorNotes.h"
#include "server/service/FileFreshness.h"
#include "server/service/PhraseFileReplacement.h"
#include "server/service/VantorService.h"
#include "wire/AdminWords.h"

namespace vnt {

namespace {

struct HandlerEntry {
    CommandHandler handler;
    // Handlers that log their own failures and then send the reply set before; the others'
    // failures become a 500 reply with the failure's message.
    bool catchesOwnFailures;
};

HandlerEntry HandlerFor(CommandId id) {
    switch (id) {
        case CommandId::FileStat:
            return {HandleFileStat, true};
        case CommandId::GetFile:
            return {HandleGetFile, true};
        case CommandId::TryFileMod:
            return {HandleTryFileMod, true};
        case CommandId::EndFileMod:
            return {HandleEndFileMod, true};
        case CommandId::UpdateFile:
            return {HandleUpdateFile, true};
        case CommandId::PassMode:
            return {HandlePassMode, false};
        case CommandId::Pass:
            return {HandlePass, false};
        case CommandId::GetDoStats:
            return {HandleGetDoStats, false};
        case CommandId::CanWrite:
            return {HandleCanWrite, true};
        case CommandId::CanConfig:
            return {HandleCanConfig, true};
        case CommandId::Register:
            return {HandleRegister, true};
        case CommandId::Version:
            return {HandleVersion, true};
        case CommandId::Stats:
            return {HandleStats, false};
        case CommandId::Help:
            return {HandleHelp, false};
    }
    // Reached only by a value that matches no case; it is answered like Help.
    return {HandleHelp, false};
}

// Closes the parenthesis that the log texts put before it leave open.
std::string Peer(const ClientSession& session) {
    return session.ip + ")";
}

// The returned log's callback keeps a reference to the service, so the service must outlive the
// log. The text is copied and need not.
RateLimitedLog MinuteLog(VantorService& service, std::string_view text) {
    return RateLimitedLog(
        service.GetClock(),
        [&service](std::string_view line) { service.WriteLog(line, LogKind::Warning); },
        std::string(text));
}

}  // namespace

CommandProcessor::CommandProcessor(VantorService& service)
    : service_(service),
      versionText_(FileVersionText(service.Paths().programFile)),
      registryFull_(MinuteLog(service, tcp::kLogRegistryFull)),
      unusualName_(MinuteLog(service, tcp::kLogUnusualName)),
      passwordGuard_(service.GetClock(), [&service](std::string_view line) {
          service.WriteLog(line, LogKind::Warning);
      }) {}

void CommandProcessor::FlushLogs() {
    registryFull_.Flush();
    unusualName_.Flush();
    passwordGuard_.Sweep();
}

std::string CommandProcessor::OnConnect(const ClientSession& session) {
    service_.WriteLog(std::string(tcp::kLogConnect) + Peer(session), LogKind::Traffic);
    return FormatReply(tcp::kGreeting);
}

void CommandProcessor::OnDisconnect(const ClientSession& session) {
    LogDisconnect(session);
    ReleaseAllEntries(session);
}

// Each round takes ServerLock anew, so other threads can get it between batches. A failure inside
// ReleaseEntries also returns true, which ends this loop.
void CommandProcessor::ReleaseAllEntries(const ClientSession& session) {
    while (!ReleaseEntries(session)) {
    }
}

void CommandProcessor::LogDisconnect(const ClientSession& session) {
    service_.WriteLog(std::string(tcp::kLogDisconnect) + Peer(session), LogKind::Traffic);
}

// Finds the connection's entries one at a time by its context. With 600 entries, the first two
// calls release 256 each and return false, and the third releases 88 and returns true.
bool CommandProcessor::ReleaseEntries(const ClientSession& session) {
    // A connection without a context has nothing to look up, so it counts as done.
    if (!session.context) return true;
    try {
        std::unique_lock guard(service_.Registry().ServerLock());
        ClientRegistry& clients = service_.Registry().Clients();
        PhraseFileStore& phrases = service_.PhraseFile().Store();
        for (size_t released = 0; released < kReleaseBatch; ++released) {
            const int index = clients.IndexOf(session.context, session.registryHint);
            if (index < 0) return true;
            // The ID is copied out first because the edit lock, the last editor and the manager's
            // message all go by ID, not by index.
            const std::string id = clients.IDOf(index);
            phrases.ReleaseEditLock(id);
            // Cleared only if it names this client; another client's mark as last editor stays.
            if (phrases.LastEditor() == id) phrases.SetLastEditor("");
            service_.NotifyManager(admin::Reply(admin::kClientGone, id));
            // The next lookup uses the same context, so the loop moves on only because a marked
            // entry is no longer found by it.
            clients.MarkDisconnected(index);
        }
        // The batch is used up, which does not prove that entries remain: with exactly 256, the
        // next call finds none and returns true.
        return false;
    } catch (const std::exception& e) {
        service_.WriteLog(std::string(tcp::kLogDisconnectError) + e.what(), LogKind::Error);
        // Reports done although entries may be left, so that a caller repeating until true does
        // not meet the same failure forever.
        return true;
    }
}

void CommandProcessor::BeforeCommand(const ClientSession& session) {
    try {
        // Shared: every command passes here, and only its own entry's tick changes.
        std::shared_lock guard(service_.Registry().ServerLock());
        ClientRegistry& clients = service_.Registry().Clients();
        const int index = clients.IndexOf(session.context, session.registryHint);
        // A connection that has not registered has no entry and so no tick to store.
        if (index >= 0) StoreLastTick(clients.Entry(index), service_.GetClock().TickCount());
    } catch (const std::exception& e) {
        // Logged and swallowed: the command still runs when its tick could not be stored.
        service_.WriteLog(std::string(tcp::kLogBeforeCommandError) + e.what(), LogKind::Error);
    }
}

CommandResult CommandProcessor::Execute(ClientSession& session, std::string_view line) {
    CommandResult result;
    // An empty line gets no reply and does not refresh the entry's tick.
    if (line.empty()) return result;
    // Runs before the line is matched, so an unknown command refreshes the tick too.
    BeforeCommand(session);
    const std::optional<ParsedCommand> command = MatchCommand(line);
    if (!command) {
        // Close stays false, so the connection survives an unknown command.
        result.output = FormatUnknownCommand(line);
        return result;
    }
    const HandlerEntry entry = HandlerFor(command->spec->id);
    // The call refers to result and to the parsed command, so what a handler writes lands directly
    // in the result returned below, even if it throws halfway.
    CommandCall call{*this, service_, session, *command, result, command->spec->normalReply};
    try {
        entry.handler(call);
    } catch (const std::exception& e) {
        if (!entry.catchesOwnFailures) {
            // Appended, not assigned: lines the handler produced before it threw are still sent,
            // ahead of the failure reply.
            result.output += FormatReply(tcp::kFailed, e.what());
            result.followUp = FollowUp::None;
            // Undoes a close the handler may have asked for, so the client can go on after the
            // failure reply.
            result.close = false;
            return result;
        }
        service_.WriteLog(
            std::string(tcp::kLogCommandError) + std::string(command->spec->word) + ": " + e.what(),
            LogKind::Error);
        // Without this the connection would start a file transfer for a command that failed.
        // Control then goes on to the normal reply below, with the code the handler had set when
        // it threw; a requested close stays in force.
        result.followUp = FollowUp::None;
    }
    // Skipped when the handler has sent its reply already or left it to the follow-up; otherwise
    // the client would get two.
    if (!call.replySent) result.output += FormatReply(call.code);
    return result;
}

std::string CommandProcessor::BeginUpload() {
    service_.WriteLog(tcp::kLogGettingFile);
    return FormatReply(tcp::kOk);
}

// Writes `stored` only when the file was replaced; after a refusal or a failed backup it keeps the
// caller's value. The returned text is what FinishUpload takes as its failure.
std::optional<std::string> CommandProcessor::StoreUpload(const CommandResult& upload,
                                                         TempFileBeside& content,
                                                         PhraseFileVersion& stored) {
    PhraseFileStore& phrases = service_.PhraseFile().Store();
    // The edit lock is checked through a callback rather than before the call, since the uploader
    // can lose it while the payload arrives or the backup is made.
    const ReplacementOutcome outcome = ReplacePhraseFile(
        service_, {.content = content,
                   .target = upload.file,
                   .allowed_Locked = [&] { return phrases.EditingBy() == upload.clientID; },
                   .author = UploadAuthor(service_, upload.clientID)});
    switch (outcome.result) {
        case ReplacementOutcome::Result::Replaced:
            stored = outcome.placed;
            return std::nullopt;
        case ReplacementOutcome::Result::Refused:
            return std::string(tcp::kEditLockLost);
        case ReplacementOutcome::Result::BackupFailed:
            break;
    }
    return std::string(tcp::kBackupFailed);
}

// An empty string means there is nothing to send. The reply is fixed by the failure alone; the
// edit lock decides only whether the upload's bookkeeping is done.
std::string CommandProcessor::FinishUpload(const CommandResult& upload,
                                           const std::optional<std::string>& failure,
                                           const PhraseFileVersion& stored) {
    PhraseFileStore& phrases = service_.PhraseFile().Store();
    std::string reply;
    if (failure) {
        service_.WriteLog(std::string(tcp::kLogReceiveError) + *failure, LogKind::Error);
        phrases.UpdateReadOnly();
        reply = FormatReply(tcp::kUploadFailed);
    }
    if (phrases.EditingBy() != upload.clientID) return reply;
    phrases.SetLastEditor(upload.clientID);
    phrases.SetLastFileUpdateNow();
    // A version is recorded only for a stored upload whose version is known; with the default
    // argument for `stored`, this step depends on what Known says of an empty version.
    if (!failure && stored.Known()) {
        // Taken only for the registry part and held across both the lookup by ID and the note, so
        // the index stays valid between them.
        std::unique_lock guard(service_.Registry().ServerLock());
        NoteCurrentVersion_Locked(service_, stored,
                                  service_.Registry().Clients().IndexOf(upload.clientID));
    }
    return reply;
}

void CommandProcessor::NoteSentVersion(const ClientSession& session,
                                       const PhraseFileVersion& sent) {
    // Exclusive, unlike the shared lock in BeforeCommand, and held from the lookup to the note so
    // that the index still means the same entry.
    std::unique_lock guard(service_.Registry().ServerLock());
    const int index = service_.Registry().Clients().IndexOf(session.context);
    NoteCurrentVersion_Locked(service_, sent, index);
}

void CommandProcessor::SendFailed() {
    service_.PhraseFile().Store().MarkReadOnlyAfterSendFailure();
}

}  // namespace vnt
