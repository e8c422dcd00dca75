#include "tools/vntadmin/AdminCommands.h"

#include <algorithm>
#include <map>
#include <thread>

#include "adminsocket/AdminError.h"
#include "common/AsciiText.h"
#include "tools/adminlib/ReplyDispatcher.h"
#include "tools/adminlib/ServerState.h"
#include "tools/adminlib/SettingTable.h"
#include "tools/vntadmin/AdminCommandParts.h"
#include "tools/vntadmin/ClientTable.h"
#include "tools/vntadmin/JsonDocuments.h"
#include "tools/vntadmin/LogFollower.h"
#include "tools/vntadmin/StatusReport.h"

namespace vnt {

AdminError UsageError(const std::string& what) {
    return AdminError(AdminFailure::Usage, what);
}

void ExpectArguments(const std::vector<std::string>& arguments, size_t count,
                     const std::string& form) {
    if (arguments.size() != count) throw UsageError("usage: vntadmin " + form);
}

std::optional<std::string> LastReply(const std::vector<std::string>& messages,
                                     std::string_view prefix) {
    for (auto message = messages.rbegin(); message != messages.rend(); ++message)
        if (message->starts_with(prefix)) return message->substr(prefix.size());
    return std::nullopt;
}

namespace {

// The last "start" or "stop": the state a "getrunning" after the command reported.
std::string LastRunningState(const std::vector<std::string>& messages) {
    for (auto message = messages.rbegin(); message != messages.rend(); ++message)
        if (*message == "start" || *message == "stop") return *message;
    return "";
}

std::string LogText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

std::vector<std::string> LogLines(const std::vector<std::string>& messages) {
    std::vector<std::string> lines;
    for (const std::string& message : messages)
        if (message.starts_with("addlog:")) lines.push_back(message.substr(7));
    return lines;
}

}  // namespace

void CheckId(const std::string& id) {
    if (id.empty() || id.find_first_of(";\r\n") != std::string::npos)
        throw UsageError("a client ID must not be empty or contain ';' or a line break");
}

int AdminCommands::Run(const std::vector<std::string>& command) {
    using Handler = int (AdminCommands::*)(const Arguments&);
    static const std::map<std::string, Handler> kCommands = {
        {"status", &AdminCommands::Status},
        {"clients", &AdminCommands::Clients},
        {"log", &AdminCommands::Log},
        {"get", &AdminCommands::Get},
        {"set", &AdminCommands::Set},
        {"grant", &AdminCommands::Grant},
        {"revoke", &AdminCommands::Revoke},
        {"block", &AdminCommands::Block},
        {"unblock", &AdminCommands::Unblock},
        {"remove", &AdminCommands::Remove},
        {"start", &AdminCommands::Start},
        {"stop", &AdminCommands::Stop},
        {"restart", &AdminCommands::Restart},
        {"raw", &AdminCommands::Raw},
        {"backups", &AdminCommands::Backups},
        {"restore", &AdminCommands::Restore},
        {"release-lock", &AdminCommands::ReleaseLock},
        {"acknowledge-damage", &AdminCommands::AcknowledgeDamage},
    };
    if (command.empty()) throw UsageError("no command given");
    auto found = kCommands.find(command.front());
    if (found == kCommands.end()) throw UsageError("unknown command " + command.front());
    return (this->*found->second)(Arguments(command.begin() + 1, command.end()));
}

int AdminCommands::Failed(const std::string& what) {
    if (sink_)
        sink_(ErrorDocument(AdminFailure::CommandFailed, what));
    else
        err_ << "vntadmin: " << what << '\n';
    return ExitCodeOf(AdminFailure::CommandFailed);
}

void AdminCommands::Emit(const std::string& text, const JsonValue& document) {
    if (sink_)
        sink_(document);
    else
        out_ << text;
}

int AdminCommands::Status(const Arguments& arguments) {
    ExpectArguments(arguments, 0, "status");
    const ServerState state = CollectServerState(session_.Exchange(StatusQueries(ownVersion_)));
    Emit(FormatStatus(state), {{"server", ServerJson(state)},
                               {"settings", SettingsJson(state)},
                               {"file", FileJson(state)},
                               {"clients", ClientCountsJson(state.clients)}});
    return 0;
}

int AdminCommands::Clients(const Arguments& arguments) {
    ExpectArguments(arguments, 0, "clients");
    const std::vector<ClientRecord> clients = CollectClients(session_.Exchange({"cllist"}));
    Emit(FormatClientTable(clients), {{"clients", ClientsJson(clients)}});
    return 0;
}

int AdminCommands::Log(const Arguments& arguments) {
    bool follow = arguments.size() == 1 && arguments[0] == "--follow";
    if (!arguments.empty() && !follow) throw UsageError("usage: vntadmin log [--follow]");
    LogFollower follower;
    for (;;) {
        const std::vector<std::string> lines =
            follower.NewLines(LogLines(session_.Exchange({"getlog"})));
        if (!follow || !lines.empty()) Emit(LogText(lines), {{"lines", TextArray(lines)}});
        out_.flush();
        if (!follow) return 0;
        std::this_thread::sleep_for(followInterval_);
    }
}

int AdminCommands::Get(const Arguments& arguments) {
    ExpectArguments(arguments, 1, "get NAME");
    const Setting* setting = FindSetting(arguments[0]);
    if (!setting) throw UsageError("unknown name " + arguments[0]);
    std::vector<std::string> messages = session_.Exchange({std::string(setting->getter)});
    std::optional<std::string> value = setting->replyPrefix.empty()
                                           ? std::optional<std::string>(LastRunningState(messages))
                                           : LastReply(messages, setting->replyPrefix);
    if (!value) return Failed("the server did not report " + arguments[0]);
    Emit(*value + '\n', {{"name", arguments[0]}, {"value", SettingValueJson(*setting, *value)}});
    return 0;
}

int AdminCommands::Set(const Arguments& arguments) {
    ExpectArguments(arguments, 2, "set NAME VALUE");
    const Setting* setting = FindSetting(arguments[0]);
    if (!setting) throw UsageError("unknown setting " + arguments[0]);
    std::string value = NormalizedSettingValue(*setting, arguments[1]);

    std::vector<std::string> commands = {std::string(setting->setter) + value};
    // A restart saves the settings itself; any other change is saved by reloading.
    if (!setting->restarts) commands.push_back("reloadsettings");
    commands.emplace_back(setting->getter);
    std::vector<std::string> messages = session_.Exchange(commands);

    if (LastReply(messages, "setfile:") == "nofile")
        return Failed("the folder of " + value + " does not exist on the server");
    std::optional<std::string> now = LastReply(messages, setting->replyPrefix);
    if (!now) return Failed("the server did not report " + arguments[0]);
    const std::string name(setting->name);
    if (setting->secret)
        Emit(name + " changed\n", {{"name", name}, {"changed", true}});
    else
        Emit(name + " = " + *now + '\n',
             {{"name", name}, {"value", SettingValueJson(*setting, *now)}});
    if (std::find(messages.begin(), messages.end(), "configerr") != messages.end())
        return Failed("the server could not save its configuration");
    if (setting->restarts && LastReply(messages, "gettcpok:") == "0")
        return Failed("the server could not bind its TCP port");
    return 0;
}

int AdminCommands::Grant(const Arguments& arguments) {
    return ChangeRight(arguments, true);
}
int AdminCommands::Revoke(const Arguments& arguments) {
    return ChangeRight(arguments, false);
}

int AdminCommands::ChangeRight(const Arguments& arguments, bool granted) {
    const char* verb = granted ? "grant" : "revoke";
    ExpectArguments(arguments, 2, std::string(verb) + " write|config ID");
    const std::string& right = arguments[0];
    const std::string& id = arguments[1];
    if (right != "write" && right != "config")
        throw UsageError(std::string("usage: vntadmin ") + verb + " write|config ID");
    CheckId(id);
    std::string message = (granted ? "set" : "remove") + right + ":" + id;
    std::optional<ClientRecord> client = FindClient(session_.Exchange({message, "cllist"}), id);
    if (!client || client->Blocked) return Failed("no client with the ID " + id);
    bool now = right == "write" ? client->CanWrite : client->CanConfig;
    if (now != granted) return Failed("the server did not change the right of " + id);
    Emit(client->ID + ": " + right + " access " + (granted ? "granted" : "revoked") + '\n',
         {{"client", ClientJson(*client)}});
    return 0;
}

int AdminCommands::Block(const Arguments& arguments) {
    ExpectArguments(arguments, 1, "block ID");
    CheckId(arguments[0]);
    std::optional<ClientRecord> client =
        FindClient(session_.Exchange({"block:" + arguments[0], "cllist"}), arguments[0]);
    if (!client || !client->Blocked) return Failed("no client with the ID " + arguments[0]);
    Emit(client->ID + ": blocked\n", {{"client", ClientJson(*client)}});
    return 0;
}

int AdminCommands::Unblock(const Arguments& arguments) {
    ExpectArguments(arguments, 1, "unblock ID");
    CheckId(arguments[0]);
    std::optional<ClientRecord> before = QueryClient(arguments[0]);
    if (!before || !before->Blocked) return Failed(arguments[0] + " is not blocked");
    std::optional<ClientRecord> after =
        FindClient(session_.Exchange({"block:" + arguments[0] + ";0", "cllist"}), arguments[0]);
    if (after && after->Blocked) return Failed("the server did not unblock " + arguments[0]);
    ClientRecord now = after.value_or(*before);
    now.Blocked = false;
    Emit(before->ID + ": unblocked\n", {{"client", ClientJson(now)}});
    return 0;
}

int AdminCommands::Remove(const Arguments& arguments) {
    ExpectArguments(arguments, 1, "remove ID");
    CheckId(arguments[0]);
    std::optional<ClientRecord> before = QueryClient(arguments[0]);
    if (!before || before->Blocked) return Failed("no client with the ID " + arguments[0]);
    if (before->Connected) return Failed(before->ID + " is connected and cannot be removed");
    if (FindClient(session_.Exchange({"delid:" + arguments[0], "cllist"}), arguments[0]))
        return Failed("the server did not remove " + arguments[0]);
    Emit(before->ID + ": removed\n", {{"removed", before->ID}});
    return 0;
}

int AdminCommands::Start(const Arguments& arguments) {
    ExpectArguments(arguments, 0, "start");
    return ReportRunning(session_.Exchange({"start", "getrunning", "gettcpok"}));
}

int AdminCommands::Stop(const Arguments& arguments) {
    ExpectArguments(arguments, 0, "stop");
    if (LastRunningState(session_.Exchange({"stop", "getrunning"})) != "stop")
        return Failed("the TCP server is still running");
    Emit("TCP server stopped\n", {{"running", false}});
    return 0;
}

int AdminCommands::Restart(const Arguments& arguments) {
    ExpectArguments(arguments, 0, "restart");
    std::vector<std::string> messages = session_.Exchange({"restart", "getrunning", "gettcpok"});
    if (std::find(messages.begin(), messages.end(), "restart:OK") == messages.end())
        return Failed("the server did not confirm the restart");
    return ReportRunning(messages);
}

int AdminCommands::ReportRunning(const std::vector<std::string>& messages) {
    if (LastRunningState(messages) == "start") {
        Emit("TCP server running\n", {{"running", true}});
        return 0;
    }
    if (LastReply(messages, "gettcpok:") == "0")
        return Failed("the TCP server is not running: it could not bind its port");
    return Failed("the TCP server is not running");
}

int AdminCommands::Raw(const Arguments& arguments) {
    if (arguments.empty()) throw UsageError("usage: vntadmin raw MESSAGE...");
    const std::vector<std::string> messages = session_.Exchange(arguments);
    Emit(LogText(messages), {{"messages", TextArray(messages)}});
    return 0;
}

std::optional<ClientRecord> AdminCommands::FindClient(const std::vector<std::string>& messages,
                                                      const std::string& id) {
    for (const ClientRecord& client : CollectClients(messages))
        if (EqualsIgnoreAsciiCase(client.ID, id)) return client;
    return std::nullopt;
}

std::optional<ClientRecord> AdminCommands::QueryClient(const std::string& id) {
    return FindClient(session_.Exchange({"cllist"}), id);
}

}  // namespace vnt
