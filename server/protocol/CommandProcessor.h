// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The workstation protocol's logic: the connect, before-command and disconnect hooks and one
// handler per command, run against the service object. It does no network I/O: every call
// returns the bytes to send and what the connection does next; the connection moves the bytes.
// Shared by all connections and safe to call from any thread: each call takes ServerLock for
// as long as it needs the registry and never across a network wait.
#include <optional>
#include <string>
#include <string_view>

#include "server/protocol/ClientSession.h"
#include "server/protocol/CommandTable.h"
#include "server/protocol/PasswordGuessGuard.h"
#include "server/protocol/RateLimitedLog.h"

namespace vnt {

class TempFileBeside;
class VantorService;

class CommandProcessor {
  public:
    explicit CommandProcessor(VantorService& service);

    // The greeting, after "TCP CONNECT (ip)" is logged.
    std::string OnConnect(const ClientSession& session);
    // Releases the client's edit lock, tells the manager and marks its entry not connected:
    // LogDisconnect, then ReleaseAllEntries.
    void OnDisconnect(const ClientSession& session);
    // ReleaseEntries until none is left, with no pause between the batches.
    void ReleaseAllEntries(const ClientSession& session);
    // "TCP DISCONNECT (ip)".
    void LogDisconnect(const ClientSession& session);
    // A connection that registered under many IDs left an entry for each: this releases a
    // batch of them under one hold of ServerLock, so that a caller serving other connections
    // too can answer them in between. True once none is left.
    bool ReleaseEntries(const ClientSession& session);
    // One received line (decoded, without its line end).
    CommandResult Execute(ClientSession& session, std::string_view line);
    // Before a FollowUp::ReceiveFile's payload: "Getting file..."; the reply that asks for the
    // payload.
    std::string BeginUpload();
    // A FollowUp::ReceiveFile's whole payload: puts it in place of the phrase file, after the
    // backup of the version it replaces, if the uploader still holds the edit lock then. The
    // failure's text, or nothing when it is stored (as `stored`). Waits for the disk, so it
    // runs on a transfer lane.
    std::optional<std::string> StoreUpload(const CommandResult& upload, TempFileBeside& content,
                                           PhraseFileVersion& stored);
    // After a FollowUp::ReceiveFile: the reply to send (nothing on success, 256 on failure).
    // A stored upload is the current file, and the uploader holds it. An uploader that lost
    // the edit lock meanwhile changed nothing, so it does not become the last editor.
    std::string FinishUpload(const CommandResult& upload, const std::optional<std::string>& failure,
                             const PhraseFileVersion& stored = {});
    // A download sent a version other than the one its decision recorded (the file changed in
    // between, or the service did not know the file's version yet): that one is current.
    void NoteSentVersion(const ClientSession& session, const PhraseFileVersion& sent);
    // After a FollowUp::SendFile that could not send the file: mark it read-only and tell the
    // manager.
    void SendFailed();

    VantorService& Service() { return service_; }
    // Registrations refused because the registry is at its maximum.
    RateLimitedLog& RegistryFullLog() { return registryFull_; }
    // Registrations refused for a name that no workstation program sends.
    RateLimitedLog& UnusualNameLog() { return unusualName_; }
    PasswordGuessGuard& PasswordGuard() { return passwordGuard_; }
    // Writes what the rate-limited log lines hold back once their interval has passed, and
    // forgets addresses that stopped guessing passwords. For a timer.
    void FlushLogs();
    const std::string& VersionText() const { return versionText_; }

  private:
    static constexpr size_t kReleaseBatch = 256;

    void BeforeCommand(const ClientSession& session);

    VantorService& service_;
    std::string versionText_;
    RateLimitedLog registryFull_;
    RateLimitedLog unusualName_;
    PasswordGuessGuard passwordGuard_;
};

}  // namespace vnt
