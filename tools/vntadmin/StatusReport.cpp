// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/StatusReport.h"

#include <sstream>

#include "wire/AdminWords.h"
#include "wire/ClientListDamageWords.h"

namespace vnt {
namespace {

// Anything but exactly "1" reads as "no", an empty text included; OnOff follows the same rule.
const char* YesNo(const std::string& flag) {
    return flag == "1" ? "yes" : "no";
}
const char* OnOff(const std::string& flag) {
    return flag == "1" ? "on" : "off";
}

// An unknown mode is shown as received, so the report still tells what the server sent.
std::string FileModeText(const std::string& mode) {
    if (mode == "0") return "0 (the server sends the file)";
    if (mode == "1") return "1 (clients open the path themselves)";
    if (mode == "2") return "2 (clients are given the mode only)";
    return mode;
}

// Unlike FileModeText and IdRuleText, a value not listed here is not shown: everything but "1" and
// "2" reads as "not asked".
std::string PassModeText(const std::string& mode) {
    if (mode == "1") return "typed by the user";
    if (mode == "2") return "supplied by the client program";
    return "not asked";
}

std::string IdRuleText(const std::string& rule) {
    if (rule == "0") return "0 (user)";
    if (rule == "1") return "1 (workgroup\\user)";
    if (rule == "2") return "2 (workgroup\\computer\\user)";
    return rule;
}

// "getfilestats:" payload: read-only flag ";" the ID that holds the edit lock.
std::string FileStatusText(const std::string& status) {
    // "1;anna" becomes "read-only, locked for editing by anna" and "0;" becomes "writable, not
    // locked". A status without a semicolon counts as not locked.
    size_t semicolon = status.find(';');
    std::string editor = semicolon == std::string::npos ? "" : status.substr(semicolon + 1);
    std::string text = status.starts_with("1") ? "read-only" : "writable";
    text += editor.empty() ? ", not locked" : ", locked for editing by " + editor;
    return text;
}

}  // namespace

// Builds the report from the collected values alone and sends no query, so the state must already
// hold the replies to StatusQueries.
std::string FormatStatus(const ServerState& state) {
    size_t connected = 0, blocked = 0;
    for (const ClientRecord& client : state.clients) {
        connected += client.Connected;
        blocked += client.Blocked;
    }
    std::ostringstream out;
    // Pads the label to 18 columns: "Update on start:" has 16 characters and gets two spaces. A
    // label may not be longer than 18, since the unsigned subtraction would wrap to a huge count.
    // An empty label indents a continuation line.
    auto line = [&out](const char* label, const std::string& value) {
        out << label << std::string(18 - std::string_view(label).size(), ' ') << value << '\n';
    };
    line("Server version:", state.Value(admin::kGetVersion));
    // Only a last received "start" counts as running, so a state that never got either word shows
    // "stopped". The port remark appears for every value other than "1".
    line("TCP server:",
         std::string(state.running == admin::kStart ? "running" : "stopped") + ", port " +
             state.Value(admin::kGetPort) +
             (state.Value(admin::kGetTcpOk) == "1" ? "" : " (could not bind the port)"));
    line("UDP port:", state.Value(admin::kGetUdpPort));
    line("Addresses:", state.Value(admin::kGetAddresses));
    line("Phrase file:", state.Value(admin::kGetFile));
    line("File mode:", FileModeText(state.Value(admin::kGetFileMode)));
    line("File status:", FileStatusText(state.Value(admin::kGetFileStatus)));
    // The advice is given only for a read-only file in mode 0, where the server itself handles the
    // file.
    if (state.Value(admin::kGetFileStatus).starts_with("1") &&
        state.Value(admin::kGetFileMode) == "0") {
        const std::string file = state.Value(admin::kGetFile);
        line("", "the server cannot write the file or its folder. A folder the service may not");
        line("", "write is allowed with \"systemctl edit vantor-server\": [Service] and");
        // Names the folder, not the file: "/srv/data/a.txt" gives "/srv/data".
        line("", "ReadWritePaths=" + file.substr(0, file.find_last_of('/')));
    }
    line("Update on start:", YesNo(state.Value(admin::kGetFileUpdate)));
    line("Backups:", std::string(OnOff(state.Value(admin::kGetDoBackup))) + ", keep " +
                         state.Value(admin::kGetBackupCount));
    line("Password:", state.passwordSet ? "set, " + PassModeText(state.Value(admin::kGetPassMode))
                                        : std::string("not set"));
    line("New clients get:", std::string("write ") + YesNo(state.Value(admin::kGetDefaultWrite)) +
                                 ", config " + YesNo(state.Value(admin::kGetDefaultConfig)));
    line("Client IDs:", IdRuleText(state.Value(admin::kGetSameUsers)));
    // Blocked records are in the same list, so they are taken out of the known count: five records
    // with one blocked show "4 known" and "1 blocked".
    line("Clients:", std::to_string(state.clients.size() - blocked) + " known, " +
                         std::to_string(connected) + " connected, " + std::to_string(blocked) +
                         " blocked");
    line("Logging:", std::string(OnOff(state.Value(admin::kGetDoLog))) + ", limit " +
                         state.Value(admin::kGetLogSize) + " KB");
    line("Statistics:", OnOff(state.Value(admin::kGetDoStats)));
    line("Log file:", state.Value(admin::kGetLogPath));
    line("Config file:", state.Value(admin::kGetConfigPath));
    // The line is left out when there is no damage to report, unlike the lines above, which are
    // printed even if their value is empty.
    if (const std::string damaged = state.Value(std::string(admin::kDamagedLists));
        !damaged.empty())
        line("Damaged lists:", damaged + " (new clients get no rights until acknowledge-damage)");
    if (state.compatibility == admin::kNotCompatible)
        line("Note:", "the server does not accept managers of this version");
    return out.str();
}

}  // namespace vnt
