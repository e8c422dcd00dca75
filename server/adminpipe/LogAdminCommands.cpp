// SPDX-License-Identifier: GPL-3.0-or-later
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
    // Text that is not a decimal number leaves the limit unchanged; unlike the two switches below,
    // this setting does not fall back to its default.
    if (std::optional<int32_t> size = ParseDecimal(request.argument))
        service.Log().SetMaxLogSize(*size);
}

void DoLog(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, BoolText(service.Log().DoLog())));
}

void SetDoLog(VantorService& service, const AdminRequest& request) {
    // DefaultOf gives a number, and any value other than 0 counts as true for the fallback.
    service.Log().SetDoLog(FlagOr(request.argument, DefaultOf(request) != 0));
}

void DoStats(VantorService& service, const AdminRequest& request) {
    // This switch is kept in the service's settings, whereas the size limit and the log switch
    // above belong to the log object itself.
    service.NotifyManager(ReplyTo(request, BoolText(service.Settings().DoStats())));
}

void SetDoStats(VantorService& service, const AdminRequest& request) {
    service.Settings().SetDoStats(FlagOr(request.argument, DefaultOf(request) != 0));
}

// Each row ties a setting to its reporting function and then its changing function; the order
// matters, as both have the same type.
constexpr std::array kHandlers{
    SettingHandlers{SettingId::LogSize, LogSize, SetLogSize},
    SettingHandlers{SettingId::DoLog, DoLog, SetDoLog},
    SettingHandlers{SettingId::DoStats, DoStats, SetDoStats},
};

}  // namespace

// Refers to the static table above, so callers may keep the span.
std::span<const SettingHandlers> LogSettingHandlers() {
    return kHandlers;
}

}  // namespace vnt
