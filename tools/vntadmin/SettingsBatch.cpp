#include "tools/vntadmin/SettingsBatch.h"

#include <algorithm>

#include "adminsocket/AdminError.h"
#include "tools/adminlib/SettingTable.h"

namespace vnt {
namespace {

// The settings the desktop manager's Update button sends, in its order.
constexpr const char* kUpdateOrder[] = {"pass", "passmode",   "filemode",
                                        "file", "fileupdate", "dostats",
                                        "port", "udpport",    "backupcount"};

std::vector<std::string_view> SendingOrder() {
    std::vector<std::string_view> order(std::begin(kUpdateOrder), std::end(kUpdateOrder));
    for (const Setting& setting : Settings())
        if (std::find(order.begin(), order.end(), setting.name) == order.end())
            order.push_back(setting.name);
    return order;
}

}  // namespace

SettingsBatch BatchOfSettings(const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) {
        const Setting* setting = FindSetting(name);
        if (!setting || setting->kind == SettingKind::ReadOnly)
            throw AdminError(AdminFailure::Usage, "unknown setting " + name);
    }
    SettingsBatch batch;
    for (std::string_view name : SendingOrder()) {
        const auto value = values.find(std::string(name));
        if (value == values.end()) continue;
        const Setting& setting = *FindSetting(name);
        batch.commands.push_back(std::string(setting.setter) +
                                 NormalizedSettingValue(setting, value->second));
        batch.names.emplace_back(name);
        batch.restarts = batch.restarts || setting.restarts;
    }
    if (!batch.restarts && !batch.commands.empty()) batch.commands.push_back("reloadsettings");
    return batch;
}

}  // namespace vnt
