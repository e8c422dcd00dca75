// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JSON forms of what vntadmin reports: a client, a backup, the server's state and its
// settings, one setting's value, and the error object. Their keys are the documented ones
// (docs/man/vntadmin.1); setting names are those of the shared settings table.
#include <string>
#include <vector>

#include "adminsocket/AdminError.h"
#include "client/admin/BackupRecord.h"
#include "client/admin/ClientRecord.h"
#include "client/admin/ServerState.h"
#include "tools/vntadmin/JsonValue.h"
#include "wire/SettingTable.h"

namespace vnt {

JsonValue TextArray(const std::vector<std::string>& lines);
JsonValue ClientJson(const ClientRecord& client);
JsonValue ClientsJson(const std::vector<ClientRecord>& clients);
JsonValue BackupJson(const BackupRecord& backup);
JsonValue BackupsJson(const std::vector<BackupRecord>& backups);

// The "server", "settings" and "file" objects, and the counts of known, connected and blocked
// clients.
JsonValue ServerJson(const ServerState& state);
JsonValue SettingsJson(const ServerState& state);
JsonValue FileJson(const ServerState& state);
JsonValue ClientCountsJson(const std::vector<ClientRecord>& clients);
// The value of one setting or state value as the server's reply text gives it.
JsonValue SettingValueJson(const Setting& setting, const std::string& text);

// The stable word of a failure ("no_server", "busy" ...).
const char* FailureReason(AdminFailure failure);
// {"code": exit code, "reason": ..., "message": ..., "hint": ...}; no hint when empty.
JsonValue ErrorObject(AdminFailure failure, const std::string& message,
                      const std::string& hint = "", const char* reason = nullptr);
// {"error": ErrorObject}
JsonValue ErrorDocument(AdminFailure failure, const std::string& message,
                        const std::string& hint = "");

}  // namespace vnt
