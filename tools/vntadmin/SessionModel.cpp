// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/SessionModel.h"

#include <algorithm>

#include "client/admin/ReplyDispatcher.h"
#include "common/AsciiText.h"
#include "tools/vntadmin/JsonDocuments.h"
#include "wire/AdminWords.h"

namespace vnt {
namespace {

// {"event": kind} followed by the members of body.
JsonValue Event(const char* kind, const JsonValue& body = JsonValue::Object{}) {
    // Members of body land beside "event" at the top level, not under a key of their own:
    // Event("file", file_) gives the file's fields directly, while the callers that want nesting
    // wrap the value first, as "clients" does.
    JsonValue event{{"event", kind}};
    for (const auto& [key, value] : body.AsObject()) event.Set(key, value);
    return event;
}

// Folds ASCII letters only, the same rule FindClient compares by. The two must agree, or one
// client in clients_ could end up under two keys in clientsJson_.
std::string LowerId(const std::string& id) {
    std::string lower = id;
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
    return lower;
}

bool Contains(const std::vector<std::string>& messages, std::string_view keyword) {
    return std::any_of(messages.begin(), messages.end(), [&](const std::string& message) {
        return EqualsIgnoreAsciiCase(SplitReply(message).keyword, keyword);
    });
}

// The names of the members whose values differ between the two objects.
JsonValue ChangedNames(const JsonValue& before, const JsonValue& after) {
    // Walks the members of after, so a member that is new counts as changed and one that vanished
    // is not listed. With {"a": 1, "b": 2} before and {"a": 1, "b": 3} after, the result is ["b"].
    JsonValue names = JsonValue::Array{};
    for (const auto& [key, value] : after.AsObject()) {
        const JsonValue* old = before.Find(key);
        if (!old || *old != value) names.Append(key);
    }
    return names;
}

}  // namespace

// Merges the whole batch into the state first and compares with the last written documents only at
// the end, so several messages about one part give a single event for it.
void SessionModel::Take(const std::vector<std::string>& messages) {
    TakeValues(messages);
    TakeClientNotices(messages);
    // The end marker shows that this batch carries a backup list. Without this test, a batch about
    // something else would replace the known backups with whatever CollectBackups makes of it.
    if (Contains(messages, admin::kBackupsEnd)) backups_ = CollectBackups(messages);
    if (std::optional<LogFollower::Answer> log = log_.Take(messages)) {
        // The fresh lines are read before log->lines is moved from below; the other order would
        // read an emptied answer.
        for (std::string& line : log->FreshLines()) newLog_.push_back(std::move(line));
        if (log->whole) logLines_ = std::move(log->lines);
    }
    TakeEvents(messages);
    if (snapshotWritten_) WriteChanges();
}

void SessionModel::TakeValues(const std::vector<std::string>& messages) {
    // Copied before the merge below, which overwrites the file status this is compared with.
    const std::string lockedBefore = state_.Value(admin::kGetFileStatus);
    const ServerState batch = CollectServerState(messages);
    // Only keywords present in this batch are overwritten; values from earlier batches stay.
    for (const auto& [keyword, value] : batch.values) state_.values[keyword] = value;
    if (!batch.running.empty()) state_.running = batch.running;
    if (!batch.compatibility.empty()) state_.compatibility = batch.compatibility;
    // A plain bool cannot tell "no password" from "not mentioned", so the flag is copied only when
    // the batch holds a password reply. Otherwise an unrelated batch would reset it to false.
    if (Contains(messages, admin::kGetPassword)) state_.passwordSet = batch.passwordSet;
    // A new holder of the edit lock took it at a time the next query tells.
    if (state_.Value(admin::kGetFileStatus) != lockedBefore &&
        !batch.values.contains(admin::kGetEditSince))
        state_.values.erase(admin::kGetEditSince);
}

// Handlers are registered first and then run message by message in arrival order, so a freshness
// or statistics notice finds a client whose record came earlier in the same batch. Notices about
// an ID that is not in clients_ are ignored.
void SessionModel::TakeClientNotices(const std::vector<std::string>& messages) {
    ReplyDispatcher dispatcher;
    dispatcher.On(admin::kClientRecord,
                  [this](std::string_view payload) { Upsert(ParseClientRecord(payload)); });
    dispatcher.On(admin::kClientFile, [this](std::string_view payload) {
        const std::optional<FileFreshness> freshness = ParseFileFreshness(payload);
        if (!freshness) return;
        if (ClientRecord* client = FindClient(freshness->ID))
            client->HasLatestFile = freshness->current;
    });
    dispatcher.On(admin::kClientGone, [this](std::string_view payload) {
        if (ClientRecord* client = FindClient(std::string(payload))) client->Connected = false;
    });
    dispatcher.On(admin::kClientStats, [this](std::string_view payload) {
        // ID ";" time saved ";" money saved ";"
        const size_t first = payload.find(';');
        if (first == std::string_view::npos) return;
        ClientRecord* client = FindClient(std::string(payload.substr(0, first)));
        if (!client) return;
        // For "anna;35;12;" rest is "35;12;", so time is "35", and money is "12;" cut at its
        // semicolon to "12". For "anna;35" there is no second semicolon: time is "35" and money
        // falls back to "0".
        const std::string_view rest = payload.substr(first + 1);
        const size_t second = rest.find(';');
        const std::string_view time = rest.substr(0, second);
        const std::string_view money =
            second == std::string_view::npos ? "" : rest.substr(second + 1);
        client->TimeSaved = time.empty() ? "0" : std::string(time);
        client->MoneySaved = money.empty() ? "0" : std::string(money.substr(0, money.find(';')));
    });
    for (const std::string& message : messages) dispatcher.Dispatch(message);
}

void SessionModel::TakeEvents(const std::vector<std::string>& messages) {
    // Such notices leave no trace in the state, so those that arrive before the snapshot are
    // dropped, not queued for later.
    if (!snapshotWritten_) return;
    for (const std::string& message : messages) {
        const ServerReply reply = SplitReply(message);
        if (EqualsIgnoreAsciiCase(reply.keyword, admin::kConfigError))
            pendingEvents_.push_back(Event("config_error"));
        else if (EqualsIgnoreAsciiCase(reply.keyword, admin::kIncompatibleClient))
            pendingEvents_.push_back(
                Event("incompatible_client", {{"ip", std::string(reply.payload)}}));
    }
}

// The pointer refers into clients_ and is valid only until that vector grows or is replaced, so
// use it at once and do not keep it. Null means the ID is unknown.
ClientRecord* SessionModel::FindClient(const std::string& id) {
    auto found = std::find_if(clients_.begin(), clients_.end(), [&](const ClientRecord& client) {
        return EqualsIgnoreAsciiCase(client.ID, id);
    });
    return found == clients_.end() ? nullptr : &*found;
}

// A known client is replaced in place and keeps its position in the list; a new one goes to the
// end.
void SessionModel::Upsert(ClientRecord record) {
    ClientRecord* known = FindClient(record.ID);
    if (!known) {
        clients_.push_back(std::move(record));
        return;
    }
    // The freshness notice follows a normal record; a blocked ID has none.
    if (!record.Blocked && !record.HasLatestFile) record.HasLatestFile = known->HasLatestFile;
    *known = std::move(record);
}

// Replaces the list outright. A client missing from the new list is then found missing by
// WriteClientChanges, which reports it as removed.
void SessionModel::ClientList(const std::vector<ClientRecord>& clients) {
    clients_ = clients;
    if (snapshotWritten_) WriteChanges();
}

void SessionModel::WriteSnapshot() {
    snapshotWritten_ = true;
    // Each document is stored as the baseline and then written from that same copy, so the next
    // WriteChanges compares with exactly what the reader was given.
    server_ = ServerJson(state_);
    settings_ = SettingsJson(state_);
    file_ = FileJson(state_);
    backupsJson_ = BackupsJson(backups_);
    clientsJson_.clear();
    for (const ClientRecord& client : clients_)
        clientsJson_[LowerId(client.ID)] = ClientJson(client);
    // Lines gathered so far belong to the whole log written below; keeping them would make the
    // next WriteChanges write them a second time.
    newLog_.clear();
    Write(Event("server", server_));
    Write(Event("settings", {{"settings", settings_}, {"changed", JsonValue::Array{}}}));
    Write(Event("file", file_));
    Write(Event("clients", {{"clients", ClientsJson(clients_)}}));
    Write(Event("backups", {{"backups", backupsJson_}}));
    // The exchange leaves logLines_ empty, so a further snapshot shows a log only if a whole one
    // has been received again.
    Write(Event("log", {{"lines", TextArray(std::exchange(logLines_, {}))}}));
    Write(Event("snapshot_complete"));
}

// Renders each part anew and compares it with its stored baseline, so a message that repeats a
// known value writes nothing. Pending one-off events go last, after the state changes of the same
// batch.
void SessionModel::WriteChanges() {
    if (JsonValue server = ServerJson(state_); server != server_) {
        server_ = std::move(server);
        Write(Event("server", server_));
    }
    if (JsonValue settings = SettingsJson(state_); settings != settings_) {
        // Must run before settings_ is overwritten, as it needs both the old and the new values.
        JsonValue changed = ChangedNames(settings_, settings);
        settings_ = std::move(settings);
        Write(Event("settings", {{"settings", settings_}, {"changed", std::move(changed)}}));
    }
    if (JsonValue file = FileJson(state_); file != file_) {
        file_ = std::move(file);
        Write(Event("file", file_));
    }
    WriteClientChanges();
    if (JsonValue backups = BackupsJson(backups_); backups != backupsJson_) {
        backupsJson_ = std::move(backups);
        Write(Event("backups", {{"backups", backupsJson_}}));
    }
    if (!newLog_.empty()) Write(Event("log", {{"lines", TextArray(std::exchange(newLog_, {}))}}));
    for (const JsonValue& event : std::exchange(pendingEvents_, {})) Write(event);
}

// Compares the clients with the last written ones by lower-case ID. If "anna" and "bob" were
// written and the list now holds a changed "Anna" and a new "carl", this writes client_changed,
// client_added and then client_removed for "bob".
void SessionModel::WriteClientChanges() {
    std::map<std::string, JsonValue> now;
    for (const ClientRecord& client : clients_) {
        const std::string key = LowerId(client.ID);
        JsonValue json = ClientJson(client);
        auto before = clientsJson_.find(key);
        if (before == clientsJson_.end())
            Write(Event("client_added", {{"client", json}}));
        else if (before->second != json)
            Write(Event("client_changed", {{"client", json}}));
        now[key] = std::move(json);
    }
    // A removed client is no longer in clients_, so its ID comes from the document last written
    // for it. The baseline is replaced only after this loop, which still needs the old one.
    for (const auto& [key, json] : clientsJson_)
        if (!now.contains(key)) Write(Event("client_removed", {{"id", *json.Find("id")}}));
    clientsJson_ = std::move(now);
}

}  // namespace vnt
