// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/AdminCommands.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <thread>

#include "adminsocket/AdminError.h"
#include "client/admin/ReplyDispatcher.h"
#include "client/admin/ServerState.h"
#include "common/AsciiText.h"
#include "tools/vntadmin/AdminCommandParts.h"
#include "tools/vntadmin/ClientTable.h"
#include "tools/vntadmin/JsonDocuments.h"
#include "tools/vntadmin/LogFollower.h"
#include "tools/vntadmin/StatusReport.h"
#include "wire/AdminWords.h"
#include "wire/SettingTable.h"

namespace vnt {

AdminError UsageError(const std::string& what) {
    return AdminError(AdminFailure::Usage, what);
}

void ExpectArguments(const std::vector<std::string>& arguments, size_t count,
                     const std::string& form) {
    if (arguments.size() != count) throw UsageError("usage: vntadmin " + form);
}

std::optional<std::string> LastReply(const std::vector<std::string>& messages,
                                     std::string_view keyword) {
    // Builds the start of a reply to this keyword with an empty value, so that what follows it in
    // a message is the value. A reply with an empty value still counts as a reply; only a missing
    // one gives nothing.
    const std::string prefix = admin::Reply(keyword, "");
    // Searches from the end, because one exchange can hold several replies to a keyword and the
    // newest one describes the present state.
    for (auto message = messages.rbegin(); message != messages.rend(); ++message)
        if (message->starts_with(prefix)) return message->substr(prefix.size());
    return std::nullopt;
}

namespace {

// The last "start" or "stop": the state a "getrunning" after the command reported.
std::string LastRunningState(const std::vector<std::string>& messages) {
    for (auto message = messages.rbegin(); message != messages.rend(); ++message)
        if (*message == admin::kStart || *message == admin::kStop) return *message;
    // The empty string equals neither state, so ReportRunning and Stop both treat a missing report
    // as a failure.
    return "";
}

// Ends each line with a line break, so an empty list gives an empty text and prints nothing.
std::string LogText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

}  // namespace

void CheckId(const std::string& id) {
    // The ID is pasted unescaped into admin messages. Unblock appends ";0" to it, for example, so
    // a ';' within the ID would shift the fields of the message.
    if (id.empty() || id.find_first_of(";\r\n") != std::string::npos)
        throw UsageError("a client ID must not be empty or contain ';' or a line break");
}

int AdminCommands::Run(const std::vector<std::string>& command) {
    using Handler = int (AdminCommands::*)(const Arguments&);
    // Built once, on the first call. A new command needs an entry here and a handler with this
    // same signature.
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
    // The handler gets only the words after the command: {"set", "logsize", "100"} arrives as
    // {"logsize", "100"}, which is why Set expects two arguments.
    return (this->*found->second)(Arguments(command.begin() + 1, command.end()));
}

// Reports a command that was sent or looked up but did not succeed, and returns the exit code, so
// that a handler can end with "return Failed(...)". Wrong usage is thrown instead.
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
    // The queries go out as one batch and the state is built from all the replies together, so the
    // text and the document describe the same answers.
    const ServerState state = CollectServerState(session_.Exchange(StatusQueries(ownVersion_)));
    Emit(FormatStatus(state), {{"server", ServerJson(state)},
                               {"settings", SettingsJson(state)},
                               {"file", FileJson(state)},
                               {"clients", ClientCountsJson(state.clients)}});
    return 0;
}

int AdminCommands::Clients(const Arguments& arguments) {
    ExpectArguments(arguments, 0, "clients");
    const std::vector<ClientRecord> clients =
        CollectClients(session_.Exchange({admin::kClientList}));
    Emit(FormatClientTable(clients), {{"clients", ClientsJson(clients)}});
    return 0;
}

int AdminCommands::Log(const Arguments& arguments) {
    // True only for exactly one argument, so "log --follow extra" is refused by the next line.
    bool follow = arguments.size() == 1 && arguments[0] == "--follow";
    if (!arguments.empty() && !follow) throw UsageError("usage: vntadmin log [--follow]");
    // Declared outside the loop because each query and each set of fresh lines depends on the
    // answers taken before.
    LogFollower follower;
    for (;;) {
        const std::optional<LogFollower::Answer> answer =
            follower.Take(session_.Exchange({follower.Query()}));
        const std::vector<std::string> lines =
            answer ? answer->FreshLines() : std::vector<std::string>{};
        // A single run reports even an empty log, so a document sink still gets its answer. While
        // following, a round without new lines stays silent.
        if (!follow || !lines.empty()) Emit(LogText(lines), {{"lines", TextArray(lines)}});
        // Without the flush, lines could sit in the buffer during the sleep and reach a reader
        // late.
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
    // A bare reply has no keyword to search for, so it is recognized by its content instead.
    std::optional<std::string> value = setting->bareReply
                                           ? std::optional<std::string>(LastRunningState(messages))
                                           : LastReply(messages, setting->getter);
    if (!value) return Failed("the server did not report " + arguments[0]);
    Emit(*value + '\n', {{"name", arguments[0]}, {"value", SettingValueJson(*setting, *value)}});
    return 0;
}

int AdminCommands::Set(const Arguments& arguments) {
    ExpectArguments(arguments, 2, "set NAME VALUE");
    const Setting* setting = FindSetting(arguments[0]);
    if (!setting) throw UsageError("unknown setting " + arguments[0]);
    std::string value;
    // The value is checked before anything is sent. A std::invalid_argument is turned into a usage
    // error, so a bad value ends the same way as a wrong number of arguments.
    try {
        value = NormalizedSettingValue(*setting, arguments[1]);
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
    const bool restarts = setting->change == SettingChange::Restarts;

    std::vector<std::string> commands = {SetMessage(*setting, value)};
    // A restart saves the settings itself; any other change is saved by reloading.
    if (!restarts) commands.push_back(admin::kReloadSettings);
    // The getter must come last, so that its reply shows the value after the change. A setting
    // that restarts sends two messages, the others three.
    commands.emplace_back(setting->getter);
    std::vector<std::string> messages = session_.Exchange(commands);

    // For other settings there is no such reply, and an empty optional does not equal kNoFile, so
    // the test passes them by.
    if (LastReply(messages, admin::kSetFile) == admin::kNoFile)
        return Failed("the folder of " + value + " does not exist on the server");
    // The result is what the server reports afterwards, not the value that was sent.
    std::optional<std::string> now = LastReply(messages, setting->getter);
    if (!now) return Failed("the server did not report " + arguments[0]);
    const std::string name(setting->name);
    // The new value of a secret is kept out of the output; only the fact of the change is told.
    if (setting->secret)
        Emit(name + " changed\n", {{"name", name}, {"changed", true}});
    else
        Emit(name + " = " + *now + '\n',
             {{"name", name}, {"value", SettingValueJson(*setting, *now)}});
    // This test and the next follow the output on purpose of order: the value is already in force,
    // but the command still ends with the failure code if it was not saved or the port is not
    // bound.
    if (std::find(messages.begin(), messages.end(), admin::kConfigError) != messages.end())
        return Failed("the server could not save its configuration");
    // No query for this is in the batch, so the reply can only come along with the restart. A
    // missing reply does not equal "0" and is no failure.
    if (restarts && LastReply(messages, admin::kGetTcpOk) == "0")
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
    // ExpectArguments only counts, so the word for the right is checked here, before it decides
    // which message is sent.
    if (right != "write" && right != "config")
        throw UsageError(std::string("usage: vntadmin ") + verb + " write|config ID");
    CheckId(id);
    const bool write = right == "write";
    std::string message = (write ? (granted ? admin::kGrantWrite : admin::kRevokeWrite)
                                 : (granted ? admin::kGrantConfig : admin::kRevokeConfig)) +
                          id;
    // The client list is requested after the change in the same exchange, and success is judged by
    // what that list shows.
    std::optional<ClientRecord> client =
        FindClient(session_.Exchange({message, admin::kClientList}), id);
    // A blocked client counts as not found here, because its rights can't be reported as changed.
    if (!client || client->Blocked) return Failed("no client with the ID " + id);
    bool now = write ? client->CanWrite : client->CanConfig;
    // Only the final state is compared, so granting a right the client already has succeeds.
    if (now != granted) return Failed("the server did not change the right of " + id);
    Emit(client->ID + ": " + right + " access " + (granted ? "granted" : "revoked") + '\n',
         {{"client", ClientJson(*client)}});
    return 0;
}

int AdminCommands::Block(const Arguments& arguments) {
    ExpectArguments(arguments, 1, "block ID");
    CheckId(arguments[0]);
    std::optional<ClientRecord> client = FindClient(
        session_.Exchange({admin::kBlock + arguments[0], admin::kClientList}), arguments[0]);
    // The list must show the ID as blocked. Blocking a client a second time therefore succeeds
    // too.
    if (!client || !client->Blocked) return Failed("no client with the ID " + arguments[0]);
    Emit(client->ID + ": blocked\n", {{"client", ClientJson(*client)}});
    return 0;
}

int AdminCommands::Unblock(const Arguments& arguments) {
    ExpectArguments(arguments, 1, "unblock ID");
    CheckId(arguments[0]);
    // Taken before the change, because the client may be absent from the list once the block is
    // lifted; the record then still supplies the ID and details for the output.
    std::optional<ClientRecord> before = QueryClient(arguments[0]);
    if (!before || !before->Blocked) return Failed(arguments[0] + " is not blocked");
    // The same message as for blocking, with ";0" after the ID, lifts the block.
    std::optional<ClientRecord> after = FindClient(
        session_.Exchange({admin::kBlock + arguments[0] + ";0", admin::kClientList}), arguments[0]);
    if (after && after->Blocked) return Failed("the server did not unblock " + arguments[0]);
    // Uses the fresh record if the client is still listed, else the earlier one. That one still
    // says blocked, so the flag is cleared before it is printed.
    ClientRecord now = after.value_or(*before);
    now.Blocked = false;
    Emit(before->ID + ": unblocked\n", {{"client", ClientJson(now)}});
    return 0;
}

int AdminCommands::Remove(const Arguments& arguments) {
    ExpectArguments(arguments, 1, "remove ID");
    CheckId(arguments[0]);
    // The record is needed both for the two refusals below, made before anything is sent, and for
    // the ID as the server spells it, which can't be looked up after the removal.
    std::optional<ClientRecord> before = QueryClient(arguments[0]);
    if (!before || before->Blocked) return Failed("no client with the ID " + arguments[0]);
    if (before->Connected) return Failed(before->ID + " is connected and cannot be removed");
    // Success means that the ID is no longer in the list requested after the removal.
    if (FindClient(session_.Exchange({admin::kRemoveClient + arguments[0], admin::kClientList}),
                   arguments[0]))
        return Failed("the server did not remove " + arguments[0]);
    Emit(before->ID + ": removed\n", {{"removed", before->ID}});
    return 0;
}

int AdminCommands::Start(const Arguments& arguments) {
    ExpectArguments(arguments, 0, "start");
    // The state is asked for after the start so that it reflects the outcome; the third message
    // lets ReportRunning tell a port that could not be bound from other causes.
    return ReportRunning(session_.Exchange({admin::kStart, admin::kGetRunning, admin::kGetTcpOk}));
}

int AdminCommands::Stop(const Arguments& arguments) {
    ExpectArguments(arguments, 0, "stop");
    if (LastRunningState(session_.Exchange({admin::kStop, admin::kGetRunning})) != admin::kStop)
        return Failed("the TCP server is still running");
    Emit("TCP server stopped\n", {{"running", false}});
    return 0;
}

int AdminCommands::Restart(const Arguments& arguments) {
    ExpectArguments(arguments, 0, "restart");
    std::vector<std::string> messages =
        session_.Exchange({admin::kRestart, admin::kGetRunning, admin::kGetTcpOk});
    // The confirmation is required as well as the running state: a server that was running before
    // would report "start" even if it had not restarted.
    if (std::find(messages.begin(), messages.end(), admin::Reply(admin::kRestart, admin::kDone)) ==
        messages.end())
        return Failed("the server did not confirm the restart");
    return ReportRunning(messages);
}

int AdminCommands::ReportRunning(const std::vector<std::string>& messages) {
    // Anything but "start", including no report at all, counts as not running. The bind result is
    // consulted only afterwards, to choose the wording of the failure.
    if (LastRunningState(messages) == "start") {
        Emit("TCP server running\n", {{"running", true}});
        return 0;
    }
    if (LastReply(messages, admin::kGetTcpOk) == "0")
        return Failed("the TCP server is not running: it could not bind its port");
    return Failed("the TCP server is not running");
}

int AdminCommands::Raw(const Arguments& arguments) {
    if (arguments.empty()) throw UsageError("usage: vntadmin raw MESSAGE...");
    // Each argument is sent as one message, unchecked and unchanged. The exit code is 0 whatever
    // the replies say, so the caller has to judge them.
    const std::vector<std::string> messages = session_.Exchange(arguments);
    Emit(LogText(messages), {{"messages", TextArray(messages)}});
    return 0;
}

std::optional<ClientRecord> AdminCommands::FindClient(const std::vector<std::string>& messages,
                                                      const std::string& id) {
    // IDs are compared without regard to case, and the first match wins. The record is returned as
    // a copy because the collected list ends with the loop.
    for (const ClientRecord& client : CollectClients(messages))
        if (EqualsIgnoreAsciiCase(client.ID, id)) return client;
    return std::nullopt;
}

std::optional<ClientRecord> AdminCommands::QueryClient(const std::string& id) {
    return FindClient(session_.Exchange({admin::kClientList}), id);
}

}  // namespace vnt
