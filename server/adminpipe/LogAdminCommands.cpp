// Log and statistics: the log's size limit and switch, and whether clients report statistics.
#include <array>
#include <optional>
#include <string>

#include "server/adminpipe/AdminArguments.h"
#include "server/adminpipe/AdminCommandGroups.h"
#include "server/service/VantorService.h"
#include "wire/AdminWords.h"
#include "wire/DecimalText.h"

namespace vnt {
namespace {

void LogSize(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, std::to_string(service.Log().MaxLogSize())));
}

void SetLogSize(VantorService& service, const AdminRequest& request) {
    if (std::optional<int32_t> size = ParseDecimal(request.argument))
        service.Log().SetMaxLogSize(*size);
}

void DoLog(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, BoolText(service.Log().DoLog())));
}

void SetDoLog(VantorService& service, const AdminRequest& request) {
    service.Log().SetDoLog(FlagOr(request.argument, true));
}

void DoStats(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, BoolText(service.DoStats())));
}

void SetDoStats(VantorService& service, const AdminRequest& request) {
    service.SetDoStats(FlagOr(request.argument, true));
}

constexpr std::array kCommands{
    AdminCommand{admin::kGetLogSize, LogSize}, AdminCommand{admin::kSetLogSize, SetLogSize},
    AdminCommand{admin::kGetDoLog, DoLog},     AdminCommand{admin::kSetDoLog, SetDoLog},
    AdminCommand{admin::kGetDoStats, DoStats}, AdminCommand{admin::kSetDoStats, SetDoStats},
};

}  // namespace

std::span<const AdminCommand> LogAdminCommands() {
    return kCommands;
}

}  // namespace vnt
