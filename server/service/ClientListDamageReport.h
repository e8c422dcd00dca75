// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ClientListDamageReport: what the service says about damaged client lists. It keeps the state
// (ClientListDamage, in the data folder), writes the log line once when the state begins or is
// found at the start, pushes "getdamagedlists:" to the manager when it begins and ends, and
// takes the administrator's acknowledgement.
//
// Owned by RegistryAccess. Active() from any thread; everything else on the main loop (Note
// also from a reload there). Takes no lock of the service; failures to keep the marker file are
// logged, and a failed acknowledgement is answered with its reason.
#include <string>

#include "server/service/ClientListDamage.h"

namespace vnt {

class ManagerQueue;
class ServerLog;
struct ServerPaths;

class ClientListDamageReport {
  public:
    ClientListDamageReport(const ServerPaths& paths, ServerLog& log, ManagerQueue& manager);

    // At the service start: the damage that earlier runs found and nobody acknowledged.
    void Load();
    // The list `fileName` lost a line.
    void Note(const std::string& fileName);
    // A client list lost a line and no administrator has acknowledged it yet: new clients get
    // no write and no configuration access (any thread).
    bool Active() const { return damage_.Active(); }
    // The "getdamagedlists:" message: the damaged lists' file names, or none.
    std::string Message() const;
    // The administrator's acknowledgement; the reply for the admin channel.
    std::string Acknowledge();

  private:
    void LogDamage();

    const ServerPaths& paths_;
    ServerLog& log_;
    ManagerQueue& manager_;
    ClientListDamage damage_;
};

}  // namespace vnt
