#pragma once
// The parts of the admin command set, each in the order the full table lists them.
#include <span>

#include "server/adminpipe/AdminCommand.h"

namespace vnt {

std::span<const AdminCommand> ServiceAdminCommands();
std::span<const AdminCommand> PhraseFileAdminCommands();
std::span<const AdminCommand> NetworkAdminCommands();
std::span<const AdminCommand> ClientAdminCommands();
std::span<const AdminCommand> LogAdminCommands();
std::span<const AdminCommand> RecoveryAdminCommands();

}  // namespace vnt
