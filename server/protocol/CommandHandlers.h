// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The handler of each command. A handler reads and changes the service state for one command
// and fills in the reply; it never touches a socket.
#include <string>
#include <string_view>

#include "server/protocol/ClientSession.h"
#include "server/protocol/CommandTable.h"
#include "server/service/LogKind.h"

namespace vnt {

class CommandProcessor;
class VantorService;

// One command being answered. The reply starts as the command's normal reply; a handler may
// change the code, or send it at once (to follow it with more lines) with SendReplyNow.
struct CommandCall {
    CommandProcessor& processor;
    VantorService& service;
    ClientSession& session;
    const ParsedCommand& command;
    CommandResult& result;
    int code;
    bool replySent = false;

    void SendReplyNow();
    // The follow-up sends the reply itself, after work that has to come before it.
    void LeaveReplyToFollowUp() { replySent = true; }
    void SendLine(std::string_view text);
    // Sets the code, sends it and ends the connection after it.
    void Refuse(int refusalCode);
    // Logs text (which ends in "(") + the peer's IP address + ")".
    void LogWithPeer(std::string_view text, LogKind kind) const;
};

using CommandHandler = void (*)(CommandCall& call);

void HandlePassMode(CommandCall& call);
void HandlePass(CommandCall& call);
void HandleVersion(CommandCall& call);
void HandleGetDoStats(CommandCall& call);
void HandleStats(CommandCall& call);
void HandleCanWrite(CommandCall& call);
void HandleCanConfig(CommandCall& call);
void HandleRegister(CommandCall& call);
void HandleFileStat(CommandCall& call);
void HandleGetFile(CommandCall& call);
void HandleTryFileMod(CommandCall& call);
void HandleUpdateFile(CommandCall& call);
void HandleEndFileMod(CommandCall& call);
void HandleHelp(CommandCall& call);

}  // namespace vnt
