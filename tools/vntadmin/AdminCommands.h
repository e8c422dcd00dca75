// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of vntadmin over a connected session: each sends its admin messages, waits for
// the replies that tell the outcome, prints the result to out and returns the exit code (0, or
// the code of AdminFailure::CommandFailed with a line on err). With a document sink, each
// command hands its result (or the error object) to the sink as one JSON document instead of
// printing text. Usage errors and connection failures are thrown as AdminError. The password
// is printed only by "get pass".
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "client/admin/AdminSession.h"
#include "client/admin/ClientRecord.h"
#include "tools/vntadmin/JsonValue.h"

namespace vnt {

// Asks the user a yes/no question; nothing when nobody can be asked (input is no terminal).
using Confirmation = std::function<std::optional<bool>(const std::string& question)>;
// Takes a command's result as one JSON document.
using DocumentSink = std::function<void(const JsonValue& document)>;

class AdminCommands {
  public:
    AdminCommands(AdminSession& session, std::ostream& out, std::ostream& err,
                  std::string ownVersion, Confirmation confirm = {},
                  std::chrono::milliseconds followInterval = std::chrono::seconds(1))
        : session_(session),
          out_(out),
          err_(err),
          ownVersion_(std::move(ownVersion)),
          confirm_(std::move(confirm)),
          followInterval_(followInterval) {}

    // command: the command word and its arguments.
    int Run(const std::vector<std::string>& command);
    void SetDocumentSink(DocumentSink sink) { sink_ = std::move(sink); }

  private:
    using Arguments = std::vector<std::string>;

    int Status(const Arguments& arguments);
    int Clients(const Arguments& arguments);
    int Log(const Arguments& arguments);
    int Get(const Arguments& arguments);
    int Set(const Arguments& arguments);
    int Grant(const Arguments& arguments);
    int Revoke(const Arguments& arguments);
    int Block(const Arguments& arguments);
    int Unblock(const Arguments& arguments);
    int Remove(const Arguments& arguments);
    int Start(const Arguments& arguments);
    int Stop(const Arguments& arguments);
    int Restart(const Arguments& arguments);
    int Raw(const Arguments& arguments);
    // The phrase file's history and the edit lock (RecoveryCommands.cpp).
    int Backups(const Arguments& arguments);
    int Restore(const Arguments& arguments);
    int ReleaseLock(const Arguments& arguments);
    // New clients get the default rights again after a client list was damaged
    // (DamageCommands.cpp).
    int AcknowledgeDamage(const Arguments& arguments);

    int ChangeRight(const Arguments& arguments, bool granted);
    // Reports whether the TCP server runs after a start or restart.
    int ReportRunning(const std::vector<std::string>& messages);
    std::optional<ClientRecord> FindClient(const std::vector<std::string>& messages,
                                           const std::string& id);
    std::optional<ClientRecord> QueryClient(const std::string& id);
    int Failed(const std::string& what);
    // The result as text on out, or as the document to the sink.
    void Emit(const std::string& text, const JsonValue& document);

    AdminSession& session_;
    std::ostream& out_;
    std::ostream& err_;
    std::string ownVersion_;
    Confirmation confirm_;
    std::chrono::milliseconds followInterval_;
    DocumentSink sink_;
};

}  // namespace vnt
