// SPDX-License-Identifier: GPL-3.0-or-later
// Clients and access: rights of registered clients, the rights new clients get, the ID rule,
// removing and blocking clients, and the damage of the client lists.
#include <array>
#include <string>

#include "server/adminpipe/AdminArguments.h"
#include "server/adminpipe/AdminCommandGroups.h"
#include "server/service/VantorService.h"
#include "wire/AdminWords.h"
#include "wire/ClientListDamageWords.h"

namespace vnt {
namespace {

using Right = RegistryAccess::Right;

// Unknown IDs are ignored: the service reports them by returning false.
template <Right right, bool granted>
void ChangeRight(VantorService& service, const AdminRequest& request) {
    // Both values are template parameters, so one function serves the four grant and revoke rows
    // of kCommands while each instance keeps the plain handler signature.
    service.Registry().SetClientRight(std::string(request.argument), right, granted);
}

void DefaultWrite(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, BoolText(service.Settings().DefaultWriteAccess())));
}

void SetDefaultWrite(VantorService& service, const AdminRequest& request) {
    // The default is a number, so comparing it with 0 gives the flag FlagOr expects: 0 becomes
    // false, 1 becomes true.
    service.Settings().SetDefaultWriteAccess(FlagOr(request.argument, DefaultOf(request) != 0));
}

void DefaultConfig(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, BoolText(service.Settings().DefaultConfigAccess())));
}

void SetDefaultConfig(VantorService& service, const AdminRequest& request) {
    service.Settings().SetDefaultConfigAccess(FlagOr(request.argument, DefaultOf(request) != 0));
}

void SameUsers(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, std::to_string(service.Settings().SameUsers())));
}

void SetSameUsers(VantorService& service, const AdminRequest& request) {
    // CheckedMode is applied last, so the default passes through it just like a number from the
    // request. The change goes through the service, not straight to the settings as in the two
    // setters above.
    service.ChangeSameUsers(CheckedMode(NumberOr(request.argument, DefaultOf(request))));
}

void RemoveClient(VantorService& service, const AdminRequest& request) {
    service.Registry().RemoveClient(std::string(request.argument));
}

// "block:" ID [";" flag]: the flag (default true) blocks, false unblocks.
void Block(VantorService& service, const AdminRequest& request) {
    std::string_view argument = request.argument;
    // Only the first semicolon separates: "a;b;c" gives the ID "a" and the flag text "b;c".
    // Without one, substr up to npos takes the whole argument as the ID.
    size_t semicolon = argument.find(';');
    std::string id(argument.substr(0, semicolon));
    // The npos test must stay on the left. It keeps substr from running without a semicolon, where
    // npos + 1 wraps to 0 and the ID itself would be parsed as the flag.
    bool block =
        semicolon == std::string_view::npos || ParseBooleanFlag(argument.substr(semicolon + 1));
    if (block)
        service.Registry().BlockClient(id);
    else
        service.Registry().UnBlockClient(id);
}

void DamagedLists(VantorService& service, const AdminRequest&) {
    // The damage object supplies the complete message, so the request is not needed to build a
    // reply.
    service.NotifyManager(service.Registry().Damage().Message());
}

void AcknowledgeDamage(VantorService& service, const AdminRequest&) {
    // Acknowledging returns the message for the manager, so one call both changes the state and
    // answers.
    service.NotifyManager(service.Registry().Damage().Acknowledge());
}

// The handlers are local to this file, so a new command can be reached only once it has a row
// here.
constexpr std::array kCommands{
    AdminCommand{admin::kGrantWrite, ChangeRight<Right::Write, true>},
    AdminCommand{admin::kRevokeWrite, ChangeRight<Right::Write, false>},
    AdminCommand{admin::kGrantConfig, ChangeRight<Right::Config, true>},
    AdminCommand{admin::kRevokeConfig, ChangeRight<Right::Config, false>},
    AdminCommand{admin::kRemoveClient, RemoveClient},
    AdminCommand{admin::kBlock, Block},
    AdminCommand{admin::kDamagedLists, DamagedLists},
    AdminCommand{admin::kAcknowledgeDamage, AcknowledgeDamage},
};

// The function that reports comes first and the one that changes second. Both have the same
// signature, so the compiler would not notice them swapped.
constexpr std::array kHandlers{
    SettingHandlers{SettingId::DefaultWrite, DefaultWrite, SetDefaultWrite},
    SettingHandlers{SettingId::DefaultConfig, DefaultConfig, SetDefaultConfig},
    SettingHandlers{SettingId::SameUsers, SameUsers, SetSameUsers},
};

}  // namespace

// The span points into a constant with static storage, so it stays valid for the whole run.
std::span<const AdminCommand> ClientAdminCommands() {
    return kCommands;
}

std::span<const SettingHandlers> ClientSettingHandlers() {
    return kHandlers;
}

}  // namespace vnt
