#include "server/adminpipe/AdminCommand.h"

#include <vector>

#include "common/AsciiText.h"
#include "server/adminpipe/AdminCommandGroups.h"

namespace vnt {
namespace {

bool Matches(std::string_view keyword, std::string_view message) {
    if (keyword.ends_with(':')) return message.starts_with(keyword);
    return EqualsIgnoreAsciiCase(keyword, message);
}

std::vector<AdminCommand> BuildTable() {
    std::vector<AdminCommand> table;
    for (auto group : {ServiceAdminCommands(), PhraseFileAdminCommands(), NetworkAdminCommands(),
                       ClientAdminCommands(), LogAdminCommands(), RecoveryAdminCommands()})
        table.insert(table.end(), group.begin(), group.end());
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
    if (command.keyword.ends_with(':')) argument = message.substr(command.keyword.size());
    command.handler(service, AdminRequest{command.keyword, message, argument});
}

std::string ReplyTo(const AdminRequest& request, std::string_view value) {
    std::string reply(request.keyword);
    if (!reply.ends_with(':')) reply += ':';
    reply += value;
    return reply;
}

}  // namespace vnt
