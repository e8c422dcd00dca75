// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/SessionRequests.h"

#include <map>
#include <stdexcept>

#include "adminsocket/AdminError.h"
#include "client/admin/ServerState.h"
#include "tools/vntadmin/AdminCommandParts.h"
#include "tools/vntadmin/JsonDocuments.h"
#include "tools/vntadmin/JsonText.h"
#include "tools/vntadmin/SettingsBatch.h"
#include "wire/AdminWords.h"
#include "wire/DecimalText.h"
#include "wire/SettingTable.h"

namespace vnt {
namespace {

// Every port tried costs an exchange with the server while the request waits for its answer, so
// kMostTries bounds how long one search can take.
constexpr int kLowestPort = 1, kHighestPort = 65535, kMostTries = 1000;

// A request that names no command, or arguments of the wrong kind.
class RequestError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Returns a shared null value for an absent member, so callers treat "absent" and an explicit null
// alike. The reference may point into args, which must outlive it.
const JsonValue& Member(const JsonValue& args, const char* key) {
    static const JsonValue kMissing;
    const JsonValue* value = args.Find(key);
    return value ? *value : kMissing;
}

// An absent member fails the type check too, which makes the argument mandatory. An empty string
// passes.
std::string TextArg(const JsonValue& args, const char* key) {
    const JsonValue& value = Member(args, key);
    if (!value.IsString()) throw RequestError(std::string("args.") + key + " must be a string");
    return value.AsString();
}

bool BoolArg(const JsonValue& args, const char* key) {
    const JsonValue& value = Member(args, key);
    if (!value.IsBool()) throw RequestError(std::string("args.") + key + " must be true or false");
    return value.AsBool();
}

// Only an absent or null member gives the fallback; a value of another type is an error and is not
// silently replaced.
int64_t NumberArg(const JsonValue& args, const char* key, int64_t fallback) {
    const JsonValue& value = Member(args, key);
    if (value.IsNull()) return fallback;
    if (!value.IsInteger())
        throw RequestError(std::string("args.") + key + " must be a whole number");
    return value.AsInteger();
}

// A setting's value as vntadmin's "set" takes it.
std::string ValueText(const JsonValue& value, const std::string& name) {
    // 8080 becomes "8080" and true becomes "1". Null, fractions, arrays and objects are refused,
    // so a missing "value" ends here as a bad request.
    if (value.IsString()) return value.AsString();
    if (value.IsBool()) return value.AsBool() ? "1" : "0";
    if (value.IsInteger()) return std::to_string(value.AsInteger());
    throw RequestError("the value of " + name + " must be a string, a whole number or a boolean");
}

// Carries no "id": Answer adds that when it merges the outcome into its reply.
JsonValue Failure(const JsonValue& error) {
    return JsonValue{{"ok", false}, {"error", error}};
}

JsonValue Success(const JsonValue& result) {
    return JsonValue{{"ok", true}, {"result", result}};
}

// The getter of every value of the settings table.
std::vector<std::string> SettingQueries() {
    // Apply sends these after its changes, to report the settings as the server then holds them.
    std::vector<std::string> queries;
    for (const Setting& setting : Settings())
        if (IsOffered(setting)) queries.emplace_back(setting.getter);
    return queries;
}

// vntadmin's command line for the requests that are vntadmin's own commands.
std::vector<std::string> CommandLine(const std::string& command, const JsonValue& args) {
    // Arguments are checked while the line is built, so a malformed request throws before anything
    // is sent. Run handles "snapshot", "apply" and "find_free_port" earlier; those names never get
    // here.
    if (command == "grant" || command == "revoke")
        return {command, TextArg(args, "right"), TextArg(args, "client")};
    if (command == "block" || command == "unblock" || command == "remove")
        return {command, TextArg(args, "client")};
    if (command == "get") return {"get", TextArg(args, "name")};
    if (command == "set") {
        const std::string name = TextArg(args, "name");
        return {"set", name, ValueText(Member(args, "value"), name)};
    }
    // Shorthand for a setting: {"enabled": true} becomes set dostats 1. Run turns the result back
    // into an "enabled" member.
    if (command == "statistics") return {"set", "dostats", BoolArg(args, "enabled") ? "1" : "0"};
    if (command == "start" || command == "stop" || command == "restart" || command == "backups" ||
        command == "log")
        return {command};
    if (command == "release_lock") {
        // Without a client, or with null, the command goes out with no argument.
        if (Member(args, "client").IsNull()) return {"release-lock"};
        return {"release-lock", TextArg(args, "client")};
    }
    if (command == "restore") return {"restore", TextArg(args, "name"), "--yes"};
    throw RequestError("unknown command " + command);
}

}  // namespace

JsonValue BadRequest(const JsonValue& id, const std::string& what) {
    JsonValue answer{{"id", id}};
    answer.Set("ok", false);
    answer.Set("error", ErrorObject(AdminFailure::Usage, what, "", "bad_request"));
    return answer;
}

SessionRequests::SessionRequests(AdminSession& session, AdminCommands& commands, EventSink events,
                                 std::function<void()> writeSnapshot)
    : session_(session),
      commands_(commands),
      events_(std::move(events)),
      writeSnapshot_(std::move(writeSnapshot)) {
    // The sink captures this, so a copy of this object would still store documents in the
    // original, and commands must not produce documents once this object is gone. Each document
    // overwrites the one before.
    commands_.SetDocumentSink([this](const JsonValue& document) { document_ = document; });
}

// Parses the line, checks its shape, runs the command and merges the outcome with the request's
// ID. Parse errors and RequestError become bad_request answers; an AdminError that comes up from
// Run is not caught here and reaches the caller.
JsonValue SessionRequests::Answer(std::string_view line) {
    JsonValue request;
    try {
        request = ParseJson(line);
    } catch (const JsonError& error) {
        return BadRequest(nullptr, error.what());
    }
    // Looked up before the other checks, so that their bad_request answers can already name the
    // request they belong to. A request without an ID is answered with a null one.
    const JsonValue* id = request.Find("id");
    const JsonValue requestId = id ? *id : JsonValue();
    const JsonValue* command = request.Find("command");
    const JsonValue* args = request.Find("args");
    if (!command || !command->IsString())
        return BadRequest(requestId, "a request needs \"command\" (a string)");
    if (args && !args->IsObject()) return BadRequest(requestId, "\"args\" must be an object");
    try {
        JsonValue answer{{"id", requestId}};
        const JsonValue outcome = Run(command->AsString(), args ? *args : JsonValue::Object{});
        for (const auto& [key, value] : outcome.AsObject()) answer.Set(key, value);
        return answer;
    } catch (const RequestError& error) {
        return BadRequest(requestId, error.what());
    }
}

// Three commands have their own handling; the others become a vntadmin command line. For
// "snapshot" the events are written before this returns, hence before the answer.
JsonValue SessionRequests::Run(const std::string& command, const JsonValue& args) {
    if (command == "snapshot") {
        writeSnapshot_();
        return Success(JsonValue::Object{});
    }
    if (command == "apply") return Apply(args);
    if (command == "find_free_port") return FindFreePort(args);
    JsonValue answer = RunCommand(CommandLine(command, args));
    // A failure has no "result" and passes through unchanged. On success the document of "set"
    // must hold a "value" member, which is read here without a test.
    if (command == "statistics" && answer.Find("result"))
        return Success({{"enabled", *answer.Find("result")->Find("value")}});
    return answer;
}

JsonValue SessionRequests::RunCommand(const std::vector<std::string>& command) {
    // Cleared first, so a command that produces no document cannot return the one left by the
    // command before it.
    document_ = JsonValue();
    try {
        commands_.Run(command);
    } catch (const AdminError& error) {
        // A usage error concerns this one command and becomes its answer. Other kinds go on to the
        // caller, which may have to end the session.
        if (error.Failure() != AdminFailure::Usage) throw;
        return Failure(ErrorObject(AdminFailure::Usage, error.what()));
    }
    // A command can also report failure without throwing, through an "error" member in its
    // document.
    if (const JsonValue* error = document_.Find("error")) return Failure(*error);
    return Success(document_);
}

// All values are converted and validated before the first message is sent, so one bad setting
// stops the whole request with the server untouched. After sending, the settings are read back,
// and the result shows the server's values instead of the requested ones.
JsonValue SessionRequests::Apply(const JsonValue& args) {
    const JsonValue& settings = Member(args, "settings");
    if (!settings.IsObject()) throw RequestError("args.settings must be an object");
    std::map<std::string, std::string> values;
    for (const auto& [name, value] : settings.AsObject()) values[name] = ValueText(value, name);
    SettingsBatch batch;
    try {
        batch = BatchOfSettings(values);
    } catch (const AdminError& error) {
        return Failure(ErrorObject(error.Failure(), error.what()));
    }
    const std::vector<std::string> messages = session_.Exchange(batch.commands);
    const ServerState state = CollectServerState(session_.Exchange(SettingQueries()));
    if (LastReply(messages, admin::kSetFile) == admin::kNoFile)
        return Failure(
            ErrorObject(AdminFailure::CommandFailed,
                        "the folder of " + values["file"] + " does not exist on the server"));
    if (std::find(messages.begin(), messages.end(), admin::kConfigError) != messages.end())
        return Failure(ErrorObject(AdminFailure::CommandFailed,
                                   "the server could not save its configuration"));
    // Only an explicit "0" makes tcp_ok false; any other text counts as true.
    return Success({{"settings", SettingsJson(state)},
                    {"restarted", batch.restarts},
                    {"tcp_ok", state.Value(admin::kGetTcpOk) != "0"}});
}

// Searches by really setting each port on the server and reading whether the TCP server could use
// it. Starting from 7000 with max_tries 3 it tries 7001, 7002 and 7003; from 65534 only 65535 is
// left, however many tries are allowed.
JsonValue SessionRequests::FindFreePort(const JsonValue& args) {
    const ServerState state = CollectServerState(session_.Exchange({admin::kGetPort}));
    // Without "from" the search starts at the server's current port. If that reply is not a
    // number, the 0 used instead fails the range check below.
    const int64_t from =
        NumberArg(args, "from", ParseDecimal(state.Value(admin::kGetPort)).value_or(0));
    const int64_t tries = NumberArg(args, "max_tries", 100);
    if (from < kLowestPort || from > kHighestPort || tries < 1 || tries > kMostTries)
        throw RequestError("args.from must be a port and args.max_tries 1 to 1000");
    std::optional<int64_t> found;
    for (int64_t port = from + 1; port <= std::min<int64_t>(from + tries, kHighestPort); ++port) {
        // Sent before the exchange, so the reader sees which port is being tried while the server
        // is still working on it.
        events_({{"event", "port_search"}, {"trying", port}});
        const auto messages = session_.Exchange({admin::kSetPort + std::to_string(port)});
        if (LastReply(messages, admin::kGetTcpOk) == "1") {
            found = port;
            break;
        }
    }
    // Back where it was: the port found is applied only when the administrator chooses it.
    session_.Exchange({admin::kSetPort + std::to_string(from)});
    if (!found)
        return Failure(
            ErrorObject(AdminFailure::CommandFailed, "no free port above " + std::to_string(from)));
    return Success({{"port", *found}});
}

}  // namespace vnt
