// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/SettingsCommands.h"

#include <algorithm>
#include <vector>

#include "client/admin/ServerState.h"
#include "manager/core/SettingFields.h"
#include "wire/AdminWords.h"
#include "wire/SettingTable.h"

namespace vnt::manager {
namespace {

// The rows the Update sends, in its order.
std::vector<const Setting*> UpdateRows() {
    std::vector<const Setting*> rows;
    // The FieldOf test is what allows SettingsChanged and SendChangedSettings to dereference
    // FieldOf's result without checking for null.
    for (const Setting& setting : Settings())
        if (setting.update != UpdateRule::Never && FieldOf(setting.id)) rows.push_back(&setting);
    // This sort is not stable, so rows with equal updateOrder may come out in either order.
    std::ranges::sort(rows, {}, &Setting::updateOrder);
    return rows;
}

bool Differs(const ManagerState& state, const SettingField& field) {
    return field.edited(state) != field.reported(state);
}

}  // namespace

bool SettingsChanged(const ManagerState& state) {
    // The update rule plays no part here: a row that is sent even when unchanged still counts as a
    // change only if its two texts differ.
    return std::ranges::any_of(UpdateRows(), [&state](const Setting* setting) {
        return Differs(state, *FieldOf(setting->id));
    });
}

QStringList RequestServerState(ManagerState& state, const QString& ownVersion) {
    QStringList commands;
    for (const std::string& query : InitialQueries(ownVersion.toStdString()))
        commands << QString::fromStdString(query);
    state.hintStatus = kHintChangesPending;
    return commands;
}

SettingsChange SendChangedSettings(ManagerState& state, const QString& ownVersion) {
    SettingsChange change;
    QStringList& commands = change.commands;
    for (const Setting* setting : UpdateRows()) {
        const SettingField& field = *FieldOf(setting->id);
        if (setting->update == UpdateRule::IfChanged && !Differs(state, field)) continue;
        commands << QString::fromStdString(SetMessage(*setting, field.edited(state).toStdString()));
        // Must follow the building of the message and happens before the server has answered. A
        // second call with no edit in between then finds nothing to send for the IfChanged rows.
        field.sent(state);
        if (setting->change == SettingChange::Restarts) change.restarts = true;
    }
    // Can only be decided after the loop, because the last row sent may still be the one that
    // causes a restart.
    if (!change.restarts) commands << QString::fromLatin1(admin::kReloadSettings);
    commands << RequestServerState(state, ownVersion);
    // RequestServerState has just set the hint to "changes pending", so this assignment has to
    // come after it.
    state.hintStatus = kHintApplied;
    if (change.restarts) commands << QString::fromLatin1(admin::kClientList);
    return change;
}

}  // namespace vnt::manager
