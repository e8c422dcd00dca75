// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manager's part of the rows of the settings table (wire/SettingTable.h) that its Update
// sends: where ManagerState keeps the edited value and the value the server last reported (or
// was last sent), both as the setter writes them. The change detection and the Update batch
// walk the table's rows and find their fields here.
#include <QString>

#include "manager/core/ManagerState.h"
#include "wire/SettingTable.h"

namespace vnt::manager {

struct SettingField {
    SettingId id;
    QString (*edited)(const ManagerState& state);
    QString (*reported)(const ManagerState& state);
    // The edited value was sent: the server now has it.
    void (*sent)(ManagerState& state);
};

// Nothing for a row the Update does not send.
const SettingField* FieldOf(SettingId id);

}  // namespace vnt::manager
