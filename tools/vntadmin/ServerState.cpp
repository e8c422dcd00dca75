/*
 * Turns the server's replies to a round of status questions into a page of text. StatusQueries
 * gives the messages to send; CollectServerState then sorts the replies by keyword into a
 * ServerState, and CollectClients goes over the same messages once more for the client list.
 * FormatStatus lays the result out in aligned lines, with small helpers that put flags and modes
 * into words. Nothing is kept between calls, and replies may come in any order. A value that was
 * not received reads as empty text, which each helper turns into its default wording.
 */
#include "ServerState.h"

#include <algorithm>
#include <sstream>

#include "AsciiText.h"
#include "ReplyDispatcher.h"

namespace vnt {
namespace {

// The queries whose reply is stored as it comes, under the same keyword. The four others in
// StatusQueries (getcompatible, cllist, getpass and getrunning) are handled separately.
const char* const kQueriedValues[] = {
    "getfilemode",  "getfile",       "getbackupcount", "getport",      "getudpport",
    "getfilestats", "getdolog",      "getlogsize",     "getdefwrite",  "getdefconfig",
    "getpassmode",  "getfileupdate", "getdostats",     "gettcpok",     "getver",
    "getip",        "getlogpath",    "getconfigpath",  "getsameusers", "getdobackup"};

const char* YesNo(const std::string& flag) {
    // Anything but "1" reads as no, a missing value included.
    return flag == "1" ? "yes" : "no";
}
const char* OnOff(const std::string& flag) {
    return flag == "1" ? "on" : "off";
}

std::string FileModeText(const std::string& mode) {
    if (mode == "0") return "0 (the server sends the file)";
    if (mode == "1") return "1 (clients open the path themselves)";
    if (mode == "2") return "2 (clients are given the mode only)";
    // A mode without a description is shown as received rather than hidden.
    return mode;
}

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
    // "1;K7" becomes "read-only, locked for editing by K7" and "0;" becomes "writable, not
    // locked". Without a semicolon there is no editor either.
    size_t semicolon = status.find(';');
    std::string editor = semicolon == std::string::npos ? "" : status.substr(semicolon + 1);
    std::string text = status.starts_with("1") ? "read-only" : "writable";
    text += editor.empty() ? ", not locked" : ", locked for editing by " + editor;
    return text;
}

}  // namespace

std::string ServerState::Value(const std::string& keyword) const {
    auto found = values.find(keyword);
    return found == values.end() ? "" : found->second;
}

// A keyword added here also needs an entry in kQueriedValues or a handler of its own in
// CollectServerState, or its reply never reaches the state.
std::vector<std::string> StatusQueries(std::string_view ownVersion) {
    return {"getcompatible:" + std::string(ownVersion),
            "cllist",
            "getfilemode",
            "getfile",
            "getbackupcount",
            "getport",
            "getudpport",
            "getfilestats",
            "getdolog",
            "getlogsize",
            "getdefwrite",
            "getdefconfig",
            "getpass",
            "getpassmode",
            "getfileupdate",
            "getdostats",
            "getrunning",
            "gettcpok",
            "getver",
            "getip",
            "getlogpath",
            "getconfigpath",
            "getsameusers",
            "getdobackup"};
}

ServerState CollectServerState(const std::vector<std::string>& messages) {
    ServerState state;
    ReplyDispatcher dispatcher;
    for (const char* keyword : kQueriedValues) {
        // The keyword is captured by value because the loop variable changes; the state can be
        // captured by reference because the handlers run only within this function. The payload is
        // a view, hence the copy.
        dispatcher.On(keyword, [&state, keyword](std::string_view payload) {
            state.values[keyword] = std::string(payload);
        });
    }
    // Only whether a password is set is kept, not the payload itself.
    dispatcher.On("getpass",
                  [&state](std::string_view payload) { state.passwordSet = !payload.empty(); });
    // Here the reply's keyword is itself the answer, so the word is stored and the payload
    // ignored.
    for (const char* word : {"start", "stop"})
        dispatcher.On(word, [&state, word](std::string_view) { state.running = word; });
    for (const char* word : {"compatible", "notcompatible"})
        dispatcher.On(word, [&state, word](std::string_view) { state.compatibility = word; });
    for (const std::string& message : messages) dispatcher.Dispatch(message);
    state.clients = CollectClients(messages);
    return state;
}

std::vector<ClientRecord> CollectClients(const std::vector<std::string>& messages) {
    std::vector<ClientRecord> clients;
    ReplyDispatcher dispatcher;
    dispatcher.On("cladd", [&clients](std::string_view payload) {
        ClientRecord record = ParseClientRecord(payload);
        // IDs that differ only in ASCII case are one client. A later record replaces the earlier
        // one in its place, so the list keeps the order of first appearance.
        auto same = std::find_if(clients.begin(), clients.end(), [&](const ClientRecord& known) {
            return EqualsIgnoreAsciiCase(known.ID, record.ID);
        });
        if (same != clients.end())
            *same = std::move(record);
        else
            clients.push_back(std::move(record));
    });
    for (const std::string& message : messages) dispatcher.Dispatch(message);
    return clients;
}

std::string FormatStatus(const ServerState& state) {
    size_t connected = 0, blocked = 0;
    for (const ClientRecord& client : state.clients) {
        connected += client.Connected;
        blocked += client.Blocked;
    }
    std::ostringstream out;
    auto line = [&out](const char* label, const std::string& value) {
        // Pads the label to 18 columns: "Backups:" gets 10 spaces. A label must not be longer than
        // that, since the unsigned difference would wrap round to a huge count.
        out << label << std::string(18 - std::string_view(label).size(), ' ') << value << '\n';
    };
    line("Server version:", state.Value("getver"));
    // Only the word "start" counts as running, so a missing reply shows as stopped. The note on
    // binding likewise appears unless the server answered "1".
    line("TCP server:", std::string(state.running == "start" ? "running" : "stopped") + ", port " +
                            state.Value("getport") +
                            (state.Value("gettcpok") == "1" ? "" : " (could not bind the port)"));
    line("UDP port:", state.Value("getudpport"));
    line("Addresses:", state.Value("getip"));
    line("Phrase file:", state.Value("getfile"));
    line("File mode:", FileModeText(state.Value("getfilemode")));
    line("File status:", FileStatusText(state.Value("getfilestats")));
    line("Update on start:", YesNo(state.Value("getfileupdate")));
    line("Backups:", std::string(OnOff(state.Value("getdobackup"))) + ", keep " +
                         state.Value("getbackupcount"));
    line("Password:", state.passwordSet ? "set, " + PassModeText(state.Value("getpassmode"))
                                        : std::string("not set"));
    line("New clients get:", std::string("write ") + YesNo(state.Value("getdefwrite")) +
                                 ", config " + YesNo(state.Value("getdefconfig")));
    line("Client IDs:", IdRuleText(state.Value("getsameusers")));
    // Blocked clients are taken out of the known ones: 10 records with 2 blocked give "8 known"
    // and "2 blocked". The connected count is separate and may include blocked ones.
    line("Clients:", std::to_string(state.clients.size() - blocked) + " known, " +
                         std::to_string(connected) + " connected, " + std::to_string(blocked) +
                         " blocked");
    line("Logging:", std::string(OnOff(state.Value("getdolog"))) + ", limit " +
                         state.Value("getlogsize") + " KB");
    line("Statistics:", OnOff(state.Value("getdostats")));
    line("Log file:", state.Value("getlogpath"));
    line("Config file:", state.Value("getconfigpath"));
    // The note needs an explicit refusal; without any answer on compatibility it is left out.
    if (state.compatibility == "notcompatible")
        line("Note:", "the server does not accept managers of this version");
    return out.str();
}

}  // namespace vnt
