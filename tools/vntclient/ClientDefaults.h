// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings of one vntclient run: the command line's values, and where it gives none, the
// system's (login name, host name) and the protocol's defaults. Throws UsageError when the
// password file cannot be read.
#include "tools/vntclient/ClientCommands.h"

namespace vnt::client {

ClientSettings SettingsFrom(const ClientCommandLine& line);

}  // namespace vnt::client
