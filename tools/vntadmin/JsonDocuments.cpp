// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/JsonDocuments.h"

#include <algorithm>

#include "wire/AdminWords.h"
#include "wire/DecimalText.h"

namespace vnt {
namespace {

// Builds the JSON values from records and from the server's reply texts. ServerJson, SettingsJson
// and FileJson look replies up in one ServerState by keyword, and the small helpers turn the texts
// into numbers, flags, lists or null. SettingValueJson is where a setting's kind picks the JSON
// type, and SettingsJson goes through it, so a single setting and the whole set have the same
// form. ErrorObject gives failures their common shape, which ErrorDocument wraps.
JsonValue TextOrNull(const std::string& text) {
    return text.empty() ? JsonValue() : JsonValue(text);
}

JsonValue NumberOrNull(const std::string& text) {
    const std::optional<int32_t> number = ParseDecimal(text);
    return number ? JsonValue(*number) : JsonValue();
}

// "0" becomes false and another number such as "2" true. Empty text stays null, which lets a
// reader tell "not told" from "off".
JsonValue FlagOrNull(const std::string& text) {
    if (text.empty()) return {};
    return JsonValue(NumberOrNull(text) != JsonValue(0));
}

JsonValue Addresses(const std::string& text) {
    JsonValue addresses = JsonValue::Array{};
    size_t at = 0;
    while (at < text.size()) {
        // After the last address find gives npos, which min turns into the end of the text. Empty
        // pieces are passed over: "a,,b" gives two addresses.
        const size_t end = std::min(text.find(',', at), text.size());
        if (end > at) addresses.Append(text.substr(at, end - at));
        at = end + 1;
    }
    return addresses;
}

// "getfilestats:" payload: read-only flag ";" the ID that holds the edit lock.
JsonValue FileStatusJson(const std::string& status) {
    const size_t semicolon = status.find(';');
    const std::string editor = semicolon == std::string::npos ? "" : status.substr(semicolon + 1);
    // "1;PC7" gives read_only true and locked_by "PC7"; a plain "0" gives false and null.
    return JsonValue{{"read_only", JsonValue(status.starts_with("1"))},
                     {"locked_by", TextOrNull(editor)}};
}

// The reply keyword of a setting's getter ("getport" for "getport:").
std::string ReplyKeyword(const Setting& setting) {
    // A setting with a bare reply has no keyword in front of its value, so its value is looked up
    // under the empty one.
    return setting.bareReply ? std::string() : std::string(setting.getter);
}

}  // namespace

JsonValue TextArray(const std::vector<std::string>& lines) {
    return JsonValue::Array(lines.begin(), lines.end());
}

JsonValue ClientJson(const ClientRecord& client) {
    // latest_file is null, not false, when the record holds no value for it; the other flags are
    // plain booleans.
    return JsonValue{
        {"id", client.ID},
        {"ip", client.IP},
        {"write", client.CanWrite},
        {"config", client.CanConfig},
        {"version", client.Version},
        {"connected", client.Connected},
        {"blocked", client.Blocked},
        {"latest_file", client.HasLatestFile ? JsonValue(*client.HasLatestFile) : JsonValue()},
        {"time_saved", client.TimeSaved},
        {"money_saved", client.MoneySaved},
    };
}

JsonValue ClientsJson(const std::vector<ClientRecord>& clients) {
    // Starting from an array makes an empty list come out as [] and not as null.
    JsonValue list = JsonValue::Array{};
    for (const ClientRecord& client : clients) list.Append(ClientJson(client));
    return list;
}

JsonValue BackupJson(const BackupRecord& backup) {
    // Stays null when the backup has no record of who saved it. A kind other than "client" is
    // reported as an admin, with a user and no IP.
    JsonValue savedBy;
    if (backup.savedBy && backup.savedBy->kind == "client")
        savedBy = {{"kind", "client"}, {"client", backup.savedBy->who}, {"ip", backup.savedBy->ip}};
    else if (backup.savedBy)
        savedBy = {{"kind", "admin"}, {"user", backup.savedBy->who}};
    return JsonValue{
        {"name", backup.name},
        {"size", backup.size},
        {"modified", TextOrNull(backup.modified)},
        {"modified_text", backup.time},
        {"saved_by", savedBy},
        {"saved_at", backup.savedBy ? TextOrNull(backup.savedBy->savedAt) : JsonValue()},
    };
}

JsonValue BackupsJson(const std::vector<BackupRecord>& backups) {
    JsonValue list = JsonValue::Array{};
    for (const BackupRecord& backup : backups) list.Append(BackupJson(backup));
    return list;
}

JsonValue ServerJson(const ServerState& state) {
    // tcp_ok and compatible are false only for the one text that denies them; another reply, an
    // empty one included, counts as true. running is the reverse: only "start" makes it true.
    return JsonValue{
        {"version", state.Value(admin::kGetVersion)},
        {"running", state.running == "start"},
        {"tcp_ok", state.Value(admin::kGetTcpOk) != "0"},
        {"addresses", Addresses(state.Value(admin::kGetAddresses))},
        {"log_path", state.Value(admin::kGetLogPath)},
        {"config_path", state.Value(admin::kGetConfigPath)},
        {"compatible", state.compatibility != admin::kNotCompatible},
    };
}

JsonValue SettingsJson(const ServerState& state) {
    JsonValue settings = JsonValue::Object{};
    for (const Setting& setting : Settings()) {
        // Settings not offered, read-only values and secrets are left out. Of the password, only
        // whether one is set is told, by password_set below.
        if (!IsOffered(setting) || setting.kind == SettingKind::ReadOnly || setting.secret)
            continue;
        settings.Set(std::string(setting.name),
                     SettingValueJson(setting, state.Value(ReplyKeyword(setting))));
    }
    settings.Set("password_set", state.passwordSet);
    return settings;
}

JsonValue FileJson(const ServerState& state) {
    // The status is taken apart first because the holder decides about locked_since: a start time
    // without a holder is given as null. FileStatusJson sets both keys on each call, so the
    // results of Find can be dereferenced.
    JsonValue file = FileStatusJson(state.Value(admin::kGetFileStatus));
    const bool locked = !file.Find("locked_by")->IsNull();
    return JsonValue{
        {"location", state.Value(admin::kGetFile)},
        {"mode", NumberOrNull(state.Value(admin::kGetFileMode))},
        {"read_only", *file.Find("read_only")},
        {"locked_by", *file.Find("locked_by")},
        {"locked_since", locked ? TextOrNull(state.Value(admin::kGetEditSince)) : JsonValue()},
    };
}

JsonValue ClientCountsJson(const std::vector<ClientRecord>& clients) {
    // The counts are signed because JSON numbers are built from them. Blocked clients are not
    // counted as known, so five records with two blocked give known 3; a client that is both
    // connected and blocked adds to both counts.
    int64_t connected = 0, blocked = 0;
    for (const ClientRecord& client : clients) {
        connected += client.Connected;
        blocked += client.Blocked;
    }
    return JsonValue{{"known", static_cast<int64_t>(clients.size()) - blocked},
                     {"connected", connected},
                     {"blocked", blocked}};
}

// The kind settles the type for settings that can be changed: a number that cannot be read becomes
// null, while text is kept even when empty. Read-only values share one kind, so they leave the
// switch and are told apart by name.
JsonValue SettingValueJson(const Setting& setting, const std::string& text) {
    switch (setting.kind) {
        case SettingKind::Number:
        case SettingKind::Mode:
            return NumberOrNull(text);
        case SettingKind::Flag:
            return FlagOrNull(text);
        case SettingKind::Text:
            return JsonValue(text);
        case SettingKind::ReadOnly:
            break;
    }
    // A read-only value that needs more than plain text must be named here; one that is not falls
    // through to the string at the end.
    if (setting.name == "running") return JsonValue(text == "start");
    if (setting.name == "tcpok") return FlagOrNull(text);
    if (setting.name == "ip") return Addresses(text);
    if (setting.name == "filestatus") return FileStatusJson(text);
    return JsonValue(text);
}

// Programs compare these words, so changing one breaks them. The switch has no default, which lets
// a compiler warn when a new failure has no word yet.
const char* FailureReason(AdminFailure failure) {
    switch (failure) {
        case AdminFailure::CommandFailed:
            return "command_failed";
        case AdminFailure::Usage:
            return "usage";
        case AdminFailure::NoServer:
            return "no_server";
        case AdminFailure::Busy:
            return "busy";
        case AdminFailure::NotAllowed:
            return "not_allowed";
        case AdminFailure::NotTrusted:
            return "not_trusted";
        case AdminFailure::TimedOut:
            return "timed_out";
        case AdminFailure::ConnectionLost:
            return "connection_lost";
        case AdminFailure::NotInstalled:
            return "not_installed";
    }
    return "command_failed";
}

// A given reason replaces only the word; the code still follows from the failure. An empty hint
// leaves the key out altogether, so readers must test for its presence.
JsonValue ErrorObject(AdminFailure failure, const std::string& message, const std::string& hint,
                      const char* reason) {
    JsonValue error{{"code", ExitCodeOf(failure)},
                    {"reason", reason ? reason : FailureReason(failure)},
                    {"message", message}};
    if (!hint.empty()) error.Set("hint", hint);
    return error;
}

JsonValue ErrorDocument(AdminFailure failure, const std::string& message, const std::string& hint) {
    return JsonValue{{"error", ErrorObject(failure, message, hint)}};
}

}  // namespace vnt
