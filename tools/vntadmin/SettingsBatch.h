// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The admin messages that apply several settings at once, as the desktop manager's Update
// button sends them: in its order (pass, passmode, filemode, file, fileupdate, dostats, port,
// udpport, backupcount), the other settings after them in the table's order, and
// "reloadsettings" at the end unless one of them restarts the servers (which saves).
#include <map>
#include <string>
#include <vector>

namespace vnt {

struct SettingsBatch {
    std::vector<std::string> commands;
    std::vector<std::string> names;  // the settings sent, in the order sent
    bool restarts = false;
};

// values: by setting name, as the user wrote them. Throws AdminError(Usage) for an unknown or
// read-only name or a value that is not valid for the setting.
SettingsBatch BatchOfSettings(const std::map<std::string, std::string>& values);

}  // namespace vnt
