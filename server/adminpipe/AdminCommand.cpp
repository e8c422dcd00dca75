// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/adminpipe/AdminCommand.h"

#include <vector>

#include "common/AsciiText.h"
#include "server/adminpipe/AdminCommandGroups.h"
#include "wire/AdminWords.h"

namespace vnt {
namespace {

// Finds the handler for an admin message in one table and runs it. HandleAdminMessage searches
// with FindAdminCommand, then RunAdminCommand splits off the argument and calls the handler. The
// table is built at first use, topic commands before settings, and the first match wins, so a
// keyword ending in ":" hides later ones that begin with it. The request holds views into the
// message, which must outlive the handler's use of them.
bool Matches(std::string_view keyword, std::string_view message) {
    if (keyword.ends_with(':')) return message.starts_with(keyword);
    return EqualsIgnoreAsciiCase(keyword, message);
}

// The pointer leads into the storage behind the group's span, not to a copy; null means that no
// group handles the setting.
const SettingHandlers* HandlersOf(SettingId id) {
    for (auto group : {ServiceSettingHandlers(), PhraseFileSettingHandlers(),
                       NetworkSettingHandlers(), ClientSettingHandlers(), LogSettingHandlers()}) {
        for (const SettingHandlers& handlers : group)
            if (handlers.id == id) return &handlers;
    }
    return nullptr;
}

// The topics' commands, then the getter and setter of every row of the settings table that
// the service handles, under the row's keywords.
std::vector<AdminCommand> BuildTable() {
    std::vector<AdminCommand> table;
    for (auto group : {ServiceAdminCommands(), ClientAdminCommands(), RecoveryAdminCommands()})
        table.insert(table.end(), group.begin(), group.end());
    for (const Setting& setting : Settings()) {
        const SettingHandlers* handlers = HandlersOf(setting.id);
        if (!handlers || !IsOffered(setting)) continue;
        // offMainLoop is not given and stays false, so settings are handled on the main loop.
        table.push_back({setting.getter, handlers->get});
        // A row without a setter keyword is left out, as an empty keyword would match an empty
        // message.
        if (handlers->set && !setting.setter.empty())
            table.push_back({setting.setter, handlers->set});
    }
    return table;
}

}  // namespace

const AdminCommand* FindAdminCommand(std::span<const AdminCommand> table,
                                     std::string_view message) {
    for (const AdminCommand& command : table)
        if (Matches(command.keyword, message)) return &command;
    return nullptr;
}

std::span<const AdminCommand> AdminCommands() {
    // The vector is never changed after it is built, so spans and command pointers into it stay
    // valid.
    static const std::vector<AdminCommand> table = BuildTable();
    return table;
}

void HandleAdminMessage(VantorService& service, std::string_view message) {
    if (const AdminCommand* command = FindAdminCommand(AdminCommands(), message))
        RunAdminCommand(service, *command, message);
}

void RunAdminCommand(VantorService& service, const AdminCommand& command,
                     std::string_view message) {
    std::string_view argument;
    // For the keyword "block:" the message "block:true" gives the argument "true". The message
    // must be one that matched: substr throws when it is shorter than the keyword.
    if (command.keyword.ends_with(':')) argument = message.substr(command.keyword.size());
    command.handler(service, AdminRequest{command.keyword, message, argument});
}

std::string ReplyTo(const AdminRequest& request, std::string_view value) {
    return admin::Reply(request.keyword, value);
}

}  // namespace vnt
