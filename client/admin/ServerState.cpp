// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/admin/ServerState.h"

#include <algorithm>

#include "client/admin/ReplyDispatcher.h"
#include "common/AsciiText.h"
#include "wire/AdminWords.h"
#include "wire/ClientListDamageWords.h"

namespace vnt {
namespace {

// Lists the queries to send and turns the replies back into a ServerState. Replies named in this
// table are stored as plain text under their keyword, while the password, the running state, the
// compatibility and the client records have handlers of their own. CollectServerState passes the
// messages through one dispatcher and then has CollectClients pass them through a second. In both,
// later messages override earlier ones, so the messages must be given in the order they arrived.
const char* const kQueriedValues[] = {
    admin::kGetFileMode,      admin::kGetFile,     admin::kGetBackupCount,
    admin::kGetPort,          admin::kGetUdpPort,  admin::kGetFileStatus,
    admin::kGetDoLog,         admin::kGetLogSize,  admin::kGetDefaultWrite,
    admin::kGetDefaultConfig, admin::kGetPassMode, admin::kGetFileUpdate,
    admin::kGetDoStats,       admin::kGetTcpOk,    admin::kGetVersion,
    admin::kGetAddresses,     admin::kGetLogPath,  admin::kGetConfigPath,
    admin::kGetSameUsers,     admin::kGetDoBackup, admin::kDamagedLists.data(),
    admin::kGetEditSince};

}  // namespace

// A keyword that was never answered and one answered with an empty payload both give "". Unlike
// the dispatch, this lookup is case-sensitive.
std::string ServerState::Value(const std::string& keyword) const {
    auto found = values.find(keyword);
    return found == values.end() ? "" : found->second;
}

std::vector<std::string> InitialQueries(std::string_view ownVersion) {
    // The version is appended directly to the query word; no separator is added here.
    return {admin::kGetCompatible + std::string(ownVersion),
            admin::kClientList,
            admin::kGetFileMode,
            admin::kGetFile,
            admin::kGetBackupCount,
            admin::kGetPort,
            admin::kGetUdpPort,
            admin::kGetFileStatus,
            admin::kGetDoLog,
            admin::kGetLogSize,
            admin::kGetDefaultWrite,
            admin::kGetDefaultConfig,
            admin::kGetPassword,
            admin::kGetPassMode,
            admin::kGetFileUpdate,
            admin::kGetDoStats,
            admin::kGetRunning,
            admin::kGetTcpOk,
            admin::kGetVersion,
            admin::kGetAddresses,
            admin::kGetLogPath,
            admin::kGetConfigPath,
            std::string(admin::kDamagedLists)};
}

std::vector<std::string> StatusQueries(std::string_view ownVersion) {
    std::vector<std::string> queries = InitialQueries(ownVersion);
    // Appending leaves the initial queries in their order, with the version query still first.
    queries.insert(queries.end(),
                   {admin::kGetSameUsers, admin::kGetDoBackup, admin::kGetEditSince});
    return queries;
}

ServerState CollectServerState(const std::vector<std::string>& messages) {
    ServerState state;
    ReplyDispatcher dispatcher;
    for (const char* keyword : kQueriedValues) {
        dispatcher.On(keyword, [&state, keyword](std::string_view payload) {
            // The key is the table's spelling, not the server's, so a reply in other letter case
            // is still found by Value. The payload is copied because it only views the message.
            state.values[keyword] = std::string(payload);
        });
    }
    dispatcher.On(admin::kGetPassword,
                  [&state](std::string_view payload) { state.passwordSet = !payload.empty(); });
    for (const char* word : {admin::kStart, admin::kStop})
        dispatcher.On(word, [&state, word](std::string_view) { state.running = word; });
    for (const char* word : {admin::kCompatible, admin::kNotCompatible})
        dispatcher.On(word, [&state, word](std::string_view) { state.compatibility = word; });
    for (const std::string& message : messages) dispatcher.Dispatch(message);
    // Client messages get a pass of their own, so CollectClients also works alone on any batch of
    // messages.
    state.clients = CollectClients(messages);
    return state;
}

std::vector<ClientRecord> CollectClients(const std::vector<std::string>& messages) {
    std::vector<ClientRecord> clients;
    ReplyDispatcher dispatcher;
    dispatcher.On(admin::kClientRecord, [&clients](std::string_view payload) {
        ClientRecord record = ParseClientRecord(payload);
        auto same = std::find_if(clients.begin(), clients.end(), [&](const ClientRecord& known) {
            return EqualsIgnoreAsciiCase(known.ID, record.ID);
        });
        if (same != clients.end())
            *same = std::move(record);
        else
            clients.push_back(std::move(record));
    });
    dispatcher.On(admin::kClientFile, [&clients](std::string_view payload) {
        const std::optional<FileFreshness> freshness = ParseFileFreshness(payload);
        if (!freshness) return;
        // A notice only reaches records collected so far: one that comes before its record, or
        // names an unknown ID, changes nothing.
        for (ClientRecord& client : clients)
            if (EqualsIgnoreAsciiCase(client.ID, freshness->ID))
                client.HasLatestFile = freshness->current;
    });
    for (const std::string& message : messages) dispatcher.Dispatch(message);
    return clients;
}

}  // namespace vnt
