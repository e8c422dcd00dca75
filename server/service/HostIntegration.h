// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The daemon's small contacts with the host: systemd readiness notices, the journal and the
// firewall.
#include <string_view>

namespace vnt {

// Sends one sd_notify datagram ("READY=1", "STOPPING=1") when $NOTIFY_SOCKET is set.
void NotifySystemd(std::string_view state);

// True when standard error is the journal's stream, as systemd says in $JOURNAL_STREAM.
bool StderrIsJournalStream();

// When firewall-cmd or ufw is installed, starts it (argument vector, never a shell) to admit
// the TCP and UDP ports. Not waited for; the outcome is not examined.
void AdmitThroughFirewall(int tcpPort, int udpPort);

}  // namespace vnt
