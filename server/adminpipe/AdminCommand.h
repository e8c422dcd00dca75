// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The admin command set as one table of keywords and handlers, and its matching rules: a bare
// keyword matches a message equal to it ignoring case; a keyword ending in ":" matches a message
// that starts with it, case-sensitively; the table is tried from top to bottom and the first
// match wins; a message that matches nothing is ignored.
//
// Handlers run on the service's main loop, one message at a time, except those marked to run
// off it (they wait for the disk): those run on the admin socket's worker thread while the main
// loop goes on, and the manager's next messages wait for them. They reply with NotifyManager. A
// range or format error in an argument throws; the transport then ends the manager's
// connection.
#include <span>
#include <string>
#include <string_view>

namespace vnt {

class VantorService;

struct AdminRequest {
    std::string_view keyword;   // as in the table
    std::string_view message;   // the whole message as received
    std::string_view argument;  // the text after the keyword's ":"; empty for bare keywords
};

using AdminHandler = void (*)(VantorService& service, const AdminRequest& request);

struct AdminCommand {
    std::string_view keyword;
    AdminHandler handler;
    bool offMainLoop = false;
};

// The first command of the table that matches message, nullptr when none does.
const AdminCommand* FindAdminCommand(std::span<const AdminCommand> table, std::string_view message);
// The whole command set in its order.
std::span<const AdminCommand> AdminCommands();
// Finds and runs the command of one message.
void HandleAdminMessage(VantorService& service, std::string_view message);
// Runs the command that matched the message.
void RunAdminCommand(VantorService& service, const AdminCommand& command, std::string_view message);

// The reply "keyword:" + value to a bare getter keyword (or a keyword with ":").
std::string ReplyTo(const AdminRequest& request, std::string_view value);

}  // namespace vnt
