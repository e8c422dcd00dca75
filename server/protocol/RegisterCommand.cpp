// REGISTER: a workstation client makes itself known with its version, computer name,
// workgroup and user name, and is entered in the registry under its ID.
#include <mutex>
#include <shared_mutex>

#include "common/TextParts.h"
#include "common/VersionNumber.h"
#include "server/protocol/CommandHandlers.h"
#include "server/protocol/CommandProcessor.h"
#include "server/protocol/ProtocolText.h"
#include "server/registry/ClientText.h"
#include "server/service/VantorService.h"
#include "wire/AdminWords.h"

namespace vnt {

namespace {

constexpr size_t kRegisterParameters = 4;
constexpr int kVersionGroupDigits = 3;

std::string DecodeName(const std::string& parameter) {
    return CutToChars(DecodeSpaces(parameter), ClientEntry::kNameLimit);
}

}  // namespace

void HandleRegister(CommandCall& call) {
    call.LogWithPeer(tcp::kLogRegister, LogKind::Traffic);
    VantorService& service = call.service;
    if (service.PassMode() != 0 && !call.session.passwordGiven) {
        call.LogWithPeer(tcp::kLogWrongPassword, LogKind::Warning);
        call.Refuse(tcp::kFailed);
        return;
    }
    const auto& params = call.command.params;
    if (params.size() < kRegisterParameters) {
        call.LogWithPeer(tcp::kLogNotEnoughParameters, LogKind::Warning);
        call.Refuse(tcp::kFailed);
        return;
    }
    if (VersionToInt(kVersionGroupDigits, params[0]) <= tcp::kNewestIncompatibleVersion) {
        call.LogWithPeer(tcp::kLogIncompatible, LogKind::Warning);
        service.NotifyManager(admin::Reply(admin::kIncompatibleClient, call.session.ip));
        call.Refuse(tcp::kIncompatible);
        return;
    }
    std::unique_lock guard(service.ServerLock());
    const int index = service.Clients().AddClient(
        call.session.ip, params[0], DecodeName(params[1]), DecodeName(params[2]),
        DecodeName(params[3]), call.session.context, service.DefaultConfigAccess(),
        service.DefaultWriteAccess(), true);
    if (index >= 0) {
        // The registration is the client's latest command: without this a new entry (tick 0)
        // would look silent since system start and be closed by the watchdog's next check.
        service.Clients().Entry(index).LastTick = service.GetClock().TickCount();
        call.code = tcp::kRegistered;
        call.SendReplyNow();
        call.result.registered = true;
        service.ClientToCM_Locked(index);
    } else if (index == ClientRegistry::kAlreadyConnected) {
        service.WriteLog(std::string(tcp::kLogClientPrefix) + call.session.ip +
                             std::string(tcp::kLogAlreadyConnected),
                         LogKind::Warning);
        call.Refuse(tcp::kAlreadyConnected);
    } else if (index == ClientRegistry::kBlocked) {
        service.WriteLog(
            std::string(tcp::kLogClientPrefix) + call.session.ip + std::string(tcp::kLogIsBlocked),
            LogKind::Warning);
        call.Refuse(tcp::kBlocked);
    } else {
        call.processor.RegistryFullLog().Count();
        call.Refuse(tcp::kFailed);
    }
}

}  // namespace vnt
