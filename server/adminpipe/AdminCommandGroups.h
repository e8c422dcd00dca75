// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parts of the admin command set, each in the order the full table lists them: the commands
// of each topic, and the getters and setters of the settings of the table
// (wire/SettingTable.h), which take their keywords from the table's rows.
#include <span>

#include "server/adminpipe/AdminCommand.h"
#include "wire/SettingTable.h"

namespace vnt {

// The service's part of one row of the settings table.
struct SettingHandlers {
    SettingId id;
    AdminHandler get;
    AdminHandler set = nullptr;  // none for a state value
};

std::span<const AdminCommand> ServiceAdminCommands();
std::span<const AdminCommand> ClientAdminCommands();
std::span<const AdminCommand> RecoveryAdminCommands();

std::span<const SettingHandlers> ServiceSettingHandlers();
std::span<const SettingHandlers> PhraseFileSettingHandlers();
std::span<const SettingHandlers> NetworkSettingHandlers();
std::span<const SettingHandlers> ClientSettingHandlers();
std::span<const SettingHandlers> LogSettingHandlers();

}  // namespace vnt
