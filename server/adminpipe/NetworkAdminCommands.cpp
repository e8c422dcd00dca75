// SPDX-License-Identifier: GPL-3.0-or-later
// Network and password: the TCP and UDP ports and the password the workstations give.
#include <array>
#include <optional>
#include <string>

#include "common/AsciiText.h"
#include "server/adminpipe/AdminArguments.h"
#include "server/adminpipe/AdminCommandGroups.h"
#include "server/service/VantorService.h"
#include "wire/AdminWords.h"
#include "wire/DecimalText.h"

namespace vnt {
namespace {

void Port(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, std::to_string(service.Settings().ServerPort())));
}

// A new port saves and restarts the servers; the current one, or no number, does nothing.
void SetPort(VantorService& service, const AdminRequest& request) {
    std::optional<int32_t> port = ParseDecimal(request.argument);
    if (port && *port != service.Settings().ServerPort()) service.SetServerPort(*port);
}

void UdpPort(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, std::to_string(service.Settings().UDPPort())));
}

void SetUdpPort(VantorService& service, const AdminRequest& request) {
    std::optional<int32_t> port = ParseDecimal(request.argument);
    if (port && *port != service.Settings().UDPPort()) service.SetUDPPort(*port);
}

void Password(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, service.Settings().Password().Text()));
}

// Every text setting keeps to one line of printable characters; the command has no reply.
void SetPassword(VantorService& service, const AdminRequest& request) {
    if (HasControlCharacter(request.argument)) {
        service.WriteLog("Password not changed: the new one holds a control character");
        return;
    }
    service.Settings().Password().Set(std::string(request.argument));
}

void PassMode(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, std::to_string(service.Settings().PassMode())));
}

void SetPassMode(VantorService& service, const AdminRequest& request) {
    int32_t mode = NumberOr(request.argument, 1);
    service.Settings().SetPassMode(mode >= 0 && mode <= 2 ? mode : 1);
}

constexpr std::array kHandlers{
    SettingHandlers{SettingId::Port, Port, SetPort},
    SettingHandlers{SettingId::UdpPort, UdpPort, SetUdpPort},
    SettingHandlers{SettingId::Password, Password, SetPassword},
    SettingHandlers{SettingId::PassMode, PassMode, SetPassMode},
};

}  // namespace

std::span<const SettingHandlers> NetworkSettingHandlers() {
    return kHandlers;
}

}  // namespace vnt
