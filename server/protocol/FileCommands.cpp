// SPDX-License-Identifier: GPL-3.0-or-later
// The phrase file commands: FILESTAT, GETFILE, TRYFILEMOD, UPDATEFILE and ENDFILEMOD. The
// transfers themselves are follow-ups that the connection carries out without any lock held.
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "server/protocol/CommandHandlers.h"
#include "server/protocol/DownloadRule.h"
#include "server/protocol/ProtocolText.h"
#include "server/service/DateTimeFormat.h"
#include "server/service/FileFreshness.h"
#include "server/service/VantorService.h"

namespace vnt {

namespace {

// The ID of the connection's registered client, looked up under the shared lock.
std::optional<std::string> RegisteredID(CommandCall& call) {
    std::shared_lock guard(call.service.Registry().ServerLock());
    const ClientRegistry& clients = call.service.Registry().Clients();
    const int index = clients.IndexOf(call.session.context, call.session.registryHint);
    if (index < 0) return std::nullopt;
    return clients.IDOf(index);
}

void LogDownloadRequest(VantorService& service, const std::string& id,
                        std::chrono::system_clock::time_point lastUpdate,
                        const std::string& lastEditor) {
    service.WriteLog(std::string(tcp::kLogRequestingFile) + id, LogKind::Traffic);
    const bool never = lastUpdate == std::chrono::system_clock::time_point{};
    service.WriteLog(std::string(tcp::kLogLastUpdate) +
                         (never ? std::string(tcp::kLogNever) : FormatProcessDateTime(lastUpdate)),
                     LogKind::Traffic);
    if (!lastEditor.empty())
        service.WriteLog(std::string(tcp::kLogLastEditor) + lastEditor, LogKind::Traffic);
}

// Decides under the exclusive lock and records the download; false when the client does not
// get the file (the code is then set).
bool TakeDownloadDecision(CommandCall& call) {
    VantorService& service = call.service;
    PhraseFileStore& phrases = service.PhraseFile().Store();
    std::unique_lock guard(service.Registry().ServerLock());
    ClientRegistry& clients = service.Registry().Clients();
    const int index = clients.IndexOf(call.session.context, call.session.registryHint);
    if (index < 0) {
        call.code = tcp::kNotRegistered;
        return false;
    }
    ClientEntry& entry = clients.Entry(index);
    DownloadQuestion question;
    question.lastDownload = entry.LastDownload;
    question.lastFileUpdate = phrases.LastFileUpdate();
    question.lastEditor = phrases.LastEditor();
    question.clientID = clients.IDOf(index);
    question.updateFileOnStartOnly = service.Settings().UpdateFileOnStartOnly();
    question.canWrite = entry.CanWrite;
    question.reload =
        !call.command.params.empty() && call.command.params[0] == tcp::kReloadParameter;
    if (!ShouldSendPhraseFile(question)) {
        call.code = tcp::kUnchanged;
        return false;
    }
    LogDownloadRequest(service, question.clientID, question.lastFileUpdate, question.lastEditor);
    entry.LastDownload = service.GetClock().Now();
    if (phrases.FileNetMode() == 0) {
        // Taken as what the client gets; the download corrects it if it opens another version.
        call.result.fileVersion = phrases.CurrentVersion();
        NoteClientVersion_Locked(service, index, call.result.fileVersion);
    }
    return true;
}

}  // namespace

void HandleFileStat(CommandCall& call) {
    const std::optional<std::string> id = RegisteredID(call);
    if (!id) return;
    PhraseFileStore& phrases = call.service.PhraseFile().Store();
    if (phrases.RecentReadOnly()) {
        call.code = tcp::kFileReadOnly;
        return;
    }
    const std::string editingBy = phrases.EditingBy();
    if (!editingBy.empty() && editingBy != *id) {
        call.code = tcp::kFileBusy;
        call.SendReplyNow();
        call.SendLine(editingBy);
        return;
    }
    call.code = tcp::kFileFree;
}

void HandleGetFile(CommandCall& call) {
    if (!TakeDownloadDecision(call)) return;
    PhraseFileStore& phrases = call.service.PhraseFile().Store();
    switch (phrases.FileNetMode()) {
        case 0:
            call.code = tcp::kOk;
            call.SendReplyNow();
            call.result.followUp = FollowUp::SendFile;
            call.result.file = phrases.FileLocation();
            break;
        case 1:
            call.code = tcp::kFileLocationFollows;
            call.SendReplyNow();
            call.SendLine(phrases.FileLocation());
            break;
        default:
            call.code = tcp::kModeOnly;
            break;
    }
}

void HandleTryFileMod(CommandCall& call) {
    call.LogWithPeer(tcp::kLogTryFileMod, LogKind::Traffic);
    VantorService& service = call.service;
    PhraseFileStore& phrases = service.PhraseFile().Store();
    // Test and take in one step, so two clients asking at once cannot both get the lock.
    std::unique_lock guard(service.Registry().ServerLock());
    const ClientRegistry& clients = service.Registry().Clients();
    const int index = clients.IndexOf(call.session.context, call.session.registryHint);
    if (index < 0) return;
    const std::string id = clients.IDOf(index);
    const std::string editingBy = phrases.EditingBy();
    if (!editingBy.empty() && editingBy != id && phrases.FileNetMode() == 0) {
        call.code = tcp::kFileBusy;
        call.LogWithPeer(tcp::kLogFileBusy, LogKind::Traffic);
    } else if (phrases.IsReadOnly()) {
        call.code = tcp::kFileReadOnly;
        call.LogWithPeer(tcp::kLogFileReadOnly, LogKind::Traffic);
    } else if (clients.Entry(index).CanWrite) {
        call.code = tcp::kOk;
        call.LogWithPeer(tcp::kLogLockGranted, LogKind::Traffic);
        phrases.SetEditingBy(id);
    } else {
        call.code = tcp::kNoWrite;
        call.LogWithPeer(tcp::kLogNoWrite, LogKind::Traffic);
    }
}

void HandleUpdateFile(CommandCall& call) {
    VantorService& service = call.service;
    PhraseFileStore& phrases = service.PhraseFile().Store();
    std::string id;
    {
        std::shared_lock guard(service.Registry().ServerLock());
        const ClientRegistry& clients = service.Registry().Clients();
        const int index = clients.IndexOf(call.session.context, call.session.registryHint);
        // An unregistered connection holds no lock either; a 200 would make it send a payload
        // that would then be read as command lines.
        if (index < 0 || phrases.EditingBy() != clients.IDOf(index)) {
            call.code = tcp::kNotRegistered;
            return;
        }
        id = clients.IDOf(index);
    }
    call.LogWithPeer(tcp::kLogUpdateFile, LogKind::Event);
    // The 200, the payload and, once it is whole, the backup and the replacement follow on a
    // transfer lane (BeginUpload, StoreUpload): flushing a large file there holds up no other
    // client's command lines.
    call.result.followUp = FollowUp::ReceiveFile;
    call.result.file = phrases.FileLocation();
    call.result.clientID = id;
    call.LeaveReplyToFollowUp();
}

void HandleEndFileMod(CommandCall& call) {
    VantorService& service = call.service;
    PhraseFileStore& phrases = service.PhraseFile().Store();
    std::unique_lock guard(service.Registry().ServerLock());
    const ClientRegistry& clients = service.Registry().Clients();
    const int index = clients.IndexOf(call.session.context, call.session.registryHint);
    if (index >= 0) phrases.ReleaseEditLock(clients.IDOf(index));
}

}  // namespace vnt
