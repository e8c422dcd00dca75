// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The requests of `vntadmin session`: one JSON object per line, {"id": ..., "command": ...,
// "args": {...}}, answered by {"id": ..., "ok": true, "result": {...}} or {"id": ..., "ok":
// false, "error": {...}}. Most commands are vntadmin's own, run with their JSON documents as
// the result; "apply" sends several settings in the manager's order and "find_free_port" tries
// ports as the manager's wizard does. A request the session cannot read gets a bad_request
// answer. Failures of the connection itself (lost, timed out) are thrown as AdminError for the
// session to end on. One thread.
#include <functional>
#include <string>
#include <string_view>

#include "client/admin/AdminSession.h"
#include "tools/vntadmin/AdminCommands.h"
#include "tools/vntadmin/JsonValue.h"

namespace vnt {

class SessionRequests {
  public:
    using EventSink = std::function<void(const JsonValue& event)>;

    // commands runs over session; its document sink is taken over by this class. "snapshot"
    // runs writeSnapshot.
    SessionRequests(AdminSession& session, AdminCommands& commands, EventSink events,
                    std::function<void()> writeSnapshot);

    // The answer to one request line.
    JsonValue Answer(std::string_view line);

  private:
    JsonValue Run(const std::string& command, const JsonValue& args);
    JsonValue RunCommand(const std::vector<std::string>& command);
    JsonValue Apply(const JsonValue& args);
    JsonValue FindFreePort(const JsonValue& args);

    AdminSession& session_;
    AdminCommands& commands_;
    EventSink events_;
    std::function<void()> writeSnapshot_;
    JsonValue document_;  // the last document of a command
};

// {"id": id, "ok": false, "error": {... reason "bad_request"}}
JsonValue BadRequest(const JsonValue& id, const std::string& what);

}  // namespace vnt
