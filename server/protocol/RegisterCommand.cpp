// SPDX-License-Identifier: GPL-3.0-or-later
// REGISTER: a workstation client makes itself known with its version, computer name,
// workgroup and user name, and is entered in the registry under its ID.
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "common/TextParts.h"
#include "common/VersionNumber.h"
#include "server/protocol/CommandHandlers.h"
#include "server/protocol/CommandProcessor.h"
#include "server/protocol/ProtocolText.h"
#include "server/protocol/WorkstationNames.h"
#include "server/service/VantorService.h"
#include "wire/AdminWords.h"

namespace vnt {

namespace {

constexpr size_t kRegisterParameters = 4;
constexpr int kVersionGroupDigits = 3;

struct ReportedNames {
    std::string computer, workgroup, user;
};

// Parameters 2 to 4 with their spaces decoded; nothing when one of them is no workstation name,
// since the client it would make could not be administered.
std::optional<ReportedNames> DecodeNames(const std::vector<std::string>& params) {
    ReportedNames names{DecodeSpaces(params[1]), DecodeSpaces(params[2]), DecodeSpaces(params[3])};
    if (!IsWorkstationName(names.computer, kComputerNameLimit) ||
        !IsWorkstationName(names.workgroup, kWorkgroupLimit) ||
        !IsWorkstationName(names.user, kUserNameLimit))
        return std::nullopt;
    return names;
}

}  // namespace

void HandleRegister(CommandCall& call) {
    call.LogWithPeer(tcp::kLogRegister, LogKind::Traffic);
    VantorService& service = call.service;
    if (service.Settings().PassMode() != 0 && !call.session.passwordGiven) {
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
    const std::optional<ReportedNames> names = DecodeNames(params);
    if (!names) {
        call.processor.UnusualNameLog().Count();
        call.Refuse(tcp::kFailed);
        return;
    }
    const NewClientRights rights = service.Registry().RightsForNewClient();
    std::unique_lock guard(service.Registry().ServerLock());
    const int index = service.Registry().Clients().AddClient(
        call.session.ip, params[0], names->computer, names->workgroup, names->user,
        call.session.context, rights.config, rights.write, true);
    if (index >= 0) {
        // The registration is the client's latest command: without this a new entry (tick 0)
        // would look silent since system start and be closed by the watchdog's next check.
        service.Registry().Clients().Entry(index).LastTick = service.GetClock().TickCount();
        call.code = tcp::kRegistered;
        call.SendReplyNow();
        call.result.registered = true;
        service.Registry().ClientToCM_Locked(index);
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
