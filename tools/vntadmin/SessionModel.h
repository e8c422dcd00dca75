// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What `vntadmin session` knows of the server, kept up to date from every message the server
// sends (answers to the session's own queries and unsolicited notices alike), and the events
// that tell a page what changed. Until the snapshot is written it only collects; the snapshot
// writes everything as events (server, settings, file, clients, backups, log, then
// snapshot_complete), and from then on each batch of messages writes events for what it
// changed. A client disappears only with a complete client list (ClientList), as the server
// announces no removal. The log comes in pieces: LogQuery asks for the lines not seen yet, and
// for the whole log before a snapshot (WantWholeLog). Used on one thread; writes events through
// the sink.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/admin/BackupRecord.h"
#include "client/admin/ClientRecord.h"
#include "client/admin/ServerState.h"
#include "tools/vntadmin/JsonValue.h"
#include "tools/vntadmin/LogFollower.h"

namespace vnt {

class SessionModel {
  public:
    using EventSink = std::function<void(const JsonValue& event)>;

    explicit SessionModel(EventSink sink) : sink_(std::move(sink)) {}

    // One batch of the server's messages in arrival order: an exchange's or a wait's.
    void Take(const std::vector<std::string>& messages);
    // The complete list of clients, as a "cllist" answered it.
    void ClientList(const std::vector<ClientRecord>& clients);
    // The message that asks the server for the log lines this model still needs.
    std::string LogQuery() const { return log_.Query(); }
    // The next LogQuery asks for the whole log, which a snapshot shows.
    void WantWholeLog() { log_.WantWholeLog(); }
    // Writes everything; its log is the whole log the last batch brought after WantWholeLog.
    void WriteSnapshot();

  private:
    void TakeValues(const std::vector<std::string>& messages);
    void TakeClientNotices(const std::vector<std::string>& messages);
    void TakeEvents(const std::vector<std::string>& messages);
    ClientRecord* FindClient(const std::string& id);
    void Upsert(ClientRecord record);
    // Writes events for every part that differs from what was last written.
    void WriteChanges();
    void WriteClientChanges();
    void Write(const JsonValue& event) const { sink_(event); }

    EventSink sink_;
    bool snapshotWritten_ = false;
    ServerState state_;  // values, running, compatibility, password flag; clients below
    std::vector<ClientRecord> clients_;
    std::vector<BackupRecord> backups_;
    LogFollower log_;
    std::vector<std::string> logLines_;  // the whole log as last received, for the snapshot
    std::vector<std::string> newLog_;    // lines not yet written
    std::vector<JsonValue> pendingEvents_;
    // What was last written, to tell changes.
    JsonValue server_, settings_, file_, backupsJson_;
    std::map<std::string, JsonValue> clientsJson_;  // by ID in lower case
};

}  // namespace vnt
