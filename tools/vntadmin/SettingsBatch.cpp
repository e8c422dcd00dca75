// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/SettingsBatch.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "adminsocket/AdminError.h"
#include "wire/AdminWords.h"
#include "wire/SettingTable.h"

namespace vnt {
namespace {

// The settings the desktop manager's Update button sends, in its order, then the others.
std::vector<std::string_view> SendingOrder() {
    std::vector<const Setting*> rows;
    for (const Setting& setting : Settings())
        if (IsOffered(setting)) rows.push_back(&setting);
    // Rows with updateOrder 0 have no place in the manager's order and sort last. The sort must be
    // stable to keep those in table order: orders 2, 0, 1, 0 become 1, 2, then the two zeros as
    // they stood.
    std::ranges::stable_sort(rows, {}, [](const Setting* setting) {
        return setting->updateOrder == 0 ? INT32_MAX : setting->updateOrder;
    });
    std::vector<std::string_view> order;
    for (const Setting* setting : rows) order.push_back(setting->name);
    return order;
}

}  // namespace

SettingsBatch BatchOfSettings(const std::map<std::string, std::string>& values) {
    // The loop below looks up only names it knows, so an unknown one would be skipped there
    // without a word. Checking all names first turns it into an error.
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
        try {
            batch.commands.push_back(
                SetMessage(setting, NormalizedSettingValue(setting, value->second)));
        } catch (const std::invalid_argument& e) {
            // Reported as a usage error, the one kind of failure callers of this function need to
            // handle.
            throw AdminError(AdminFailure::Usage, e.what());
        }
        batch.names.emplace_back(name);
        batch.restarts = batch.restarts || setting.change == SettingChange::Restarts;
    }
    // An empty map gives an empty batch, not a lone reload.
    if (!batch.restarts && !batch.commands.empty())
        batch.commands.push_back(admin::kReloadSettings);
    return batch;
}

}  // namespace vnt
