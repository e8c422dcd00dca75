/*
 * Lists the queries that ask a server for its state and folds the replies into one ServerState.
 * Queries and handlers must agree, as a reply without a handler here does not reach the state.
 * CollectServerState goes over the messages once for the values, then hands them to CollectClients
 * for the client records. Both take the messages in order, so a later value replaces an earlier
 * one.
 */
#include "tools/adminlib/ServerState.h"

#include <algorithm>

#include "adminsocket/ClientListDamageWords.h"
#include "common/AsciiText.h"
#include "tools/adminlib/ReplyDispatcher.h"

namespace vnt {
namespace {

// Keywords whose payload is stored as it comes. getpass is left out because its payload is reduced
// to a flag, and getrunning because the running state is read from start and stop.
const char* const kQueriedValues[] = {"getfilemode",  "getfile",     "getbackupcount",
                                      "getport",      "getudpport",  "getfilestats",
                                      "getdolog",     "getlogsize",  "getdefwrite",
                                      "getdefconfig", "getpassmode", "getfileupdate",
                                      "getdostats",   "gettcpok",    "getver",
                                      "getip",        "getlogpath",  "getconfigpath",
                                      "getsameusers", "getdobackup", admin::kDamagedLists.data(),
                                      "geteditsince"};

}  // namespace

std::string ServerState::Value(const std::string& keyword) const {
    auto found = values.find(keyword);
    // Empty stands both for a value not received and for one received empty; look in values to
    // tell them apart.
    return found == values.end() ? "" : found->second;
}

std::vector<std::string> InitialQueries(std::string_view ownVersion) {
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
            std::string(admin::kDamagedLists)};
}

std::vector<std::string> StatusQueries(std::string_view ownVersion) {
    std::vector<std::string> queries = InitialQueries(ownVersion);
    // kQueriedValues names these three as well, so their replies are stored although
    // InitialQueries does not ask for them.
    queries.insert(queries.end(), {"getsameusers", "getdobackup", "geteditsince"});
    return queries;
}

ServerState CollectServerState(const std::vector<std::string>& messages) {
    ServerState state;
    ReplyDispatcher dispatcher;
    for (const char* keyword : kQueriedValues) {
        // keyword is captured by value because the loop variable is gone when the handler runs;
        // state outlives the local dispatcher.
        dispatcher.On(keyword, [&state, keyword](std::string_view payload) {
            state.values[keyword] = std::string(payload);
        });
    }
    // Keeps just the fact that a password is set, not the payload itself.
    dispatcher.On("getpass",
                  [&state](std::string_view payload) { state.passwordSet = !payload.empty(); });
    // The keyword itself is the news: running becomes "start" or "stop", and the payload is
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
        // IDs are compared without case, so records for "pc1" and then "PC1" leave one entry: the
        // second replaces the first whole, at the same position in the list.
        auto same = std::find_if(clients.begin(), clients.end(), [&](const ClientRecord& known) {
            return EqualsIgnoreAsciiCase(known.ID, record.ID);
        });
        if (same != clients.end())
            *same = std::move(record);
        else
            clients.push_back(std::move(record));
    });
    dispatcher.On("clfile", [&clients](std::string_view payload) {
        const std::optional<FileFreshness> freshness = ParseFileFreshness(payload);
        // A payload that does not parse is skipped and leaves the clients as they are.
        if (!freshness) return;
        // The client must have been added already; a clfile message ahead of its cladd changes
        // nothing.
        for (ClientRecord& client : clients)
            if (EqualsIgnoreAsciiCase(client.ID, freshness->ID))
                client.HasLatestFile = freshness->current;
    });
    for (const std::string& message : messages) dispatcher.Dispatch(message);
    return clients;
}

}  // namespace vnt
