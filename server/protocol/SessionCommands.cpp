// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that need no phrase file: PASSMODE, PASS, VERSION, GETDOSTATS, STATS, CANWRITE,
// CANCONFIG and the built-in Help.
#include <mutex>
#include <shared_mutex>

#include "common/Base64Text.h"
#include "common/PipeKey.h"
#include "common/TextScrambler.h"
#include "server/protocol/CommandHandlers.h"
#include "server/protocol/CommandProcessor.h"
#include "server/protocol/ConstantTime.h"
#include "server/protocol/ProtocolText.h"
#include "server/protocol/ReplyText.h"
#include "server/registry/ClientText.h"
#include "server/service/VantorService.h"
#include "wire/AdminWords.h"

namespace vnt {

namespace {

int PassModeReply(int passMode) {
    switch (passMode) {
        case 1:
            return tcp::kPassTyped;
        case 2:
            return tcp::kPassSupplied;
        default:
            return tcp::kNoPass;
    }
}

// Looks the connection up under the shared lock; the right is reported only for a registered
// client, an unregistered connection keeps the normal reply.
void ReportRight(CommandCall& call, bool ClientEntry::*right, int granted, int withheld) {
    std::shared_lock guard(call.service.Registry().ServerLock());
    const ClientRegistry& clients = call.service.Registry().Clients();
    const int index = clients.IndexOf(call.session.context, call.session.registryHint);
    if (index >= 0) call.code = clients.Entry(index).*right ? granted : withheld;
}

}  // namespace

void HandlePassMode(CommandCall& call) {
    call.LogWithPeer(tcp::kLogPassMode, LogKind::Traffic);
    call.code = PassModeReply(call.service.Settings().PassMode());
    call.SendReplyNow();
}

void HandlePass(CommandCall& call) {
    call.LogWithPeer(tcp::kLogPass, LogKind::Traffic);
    PasswordGuessGuard& guard = call.processor.PasswordGuard();
    guard.NotePasswordVersion(call.service.Settings().Password().Version());
    // A locked-out address's password is not checked: refused as a wrong one when the lockout
    // ends, so that a guesser learns nothing and waits.
    if (const uint32_t lockedMs = guard.LockedFor(call.session.ip)) {
        call.result.replyDelay = std::chrono::milliseconds(lockedMs);
        call.Refuse(tcp::kFailed);
        return;
    }
    const auto& params = call.command.params;
    // A parameter that is not a scrambled text throws here: reply 500 with the reason, and the
    // connection stays open without the password. While the stored password cannot be
    // decrypted, no password is right.
    const bool matches = !params.empty() && !call.service.Settings().Password().Unreadable() &&
                         ConstantTimeEquals(UnscrambleText(Base64DecodeText(params[0]), PipeKey()),
                                            call.service.Settings().Password().Text());
    if (!matches) {
        guard.Failed(call.session.ip);
        call.LogWithPeer(tcp::kLogWrongPassword, LogKind::Warning);
        call.Refuse(tcp::kFailed);
        return;
    }
    guard.Succeeded(call.session.ip);
    call.session.passwordGiven = true;
    call.code = tcp::kOk;
    call.SendReplyNow();
}

void HandleVersion(CommandCall& call) {
    if (!call.service.ServiceRunning()) {
        call.LogWithPeer(tcp::kLogNotStarted, LogKind::Warning);
        call.Refuse(tcp::kFailed);
        return;
    }
    call.code = tcp::kOk;
    call.SendReplyNow();
    call.SendLine(call.processor.VersionText());
}

void HandleGetDoStats(CommandCall& call) {
    call.code = call.service.Settings().DoStats() ? tcp::kOk : tcp::kUnchanged;
    call.SendReplyNow();
}

void HandleStats(CommandCall& call) {
    const auto& params = call.command.params;
    if (params.size() < 2) return;
    std::unique_lock guard(call.service.Registry().ServerLock());
    ClientRegistry& clients = call.service.Registry().Clients();
    const int index = clients.IndexOf(call.session.context, call.session.registryHint);
    if (index < 0) return;
    ClientEntry& entry = clients.Entry(index);
    if (params[0] == entry.TimeSaved && params[1] == entry.MoneySaved) return;
    entry.TimeSaved = CutToChars(params[0], ClientEntry::kStatsLimit);
    entry.MoneySaved = CutToChars(params[1], ClientEntry::kStatsLimit);
    call.service.NotifyManager(admin::Reply(
        admin::kClientStats, clients.IDOf(index) + ";" + params[0] + ";" + params[1] + ";"));
}

void HandleCanWrite(CommandCall& call) {
    ReportRight(call, &ClientEntry::CanWrite, tcp::kCanWrite, tcp::kNoWrite);
}

void HandleCanConfig(CommandCall& call) {
    ReportRight(call, &ClientEntry::CanConfig, tcp::kCanConfig, tcp::kNoConfig);
}

void HandleHelp(CommandCall& call) {
    call.result.output += FormatHelp();
    call.replySent = true;
}

}  // namespace vnt
