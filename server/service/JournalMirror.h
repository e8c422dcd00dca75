// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which log lines also go to standard error, and how they read there. Under systemd standard
// error is the journal's stream: each line then starts with the syslog priority of its kind
// ("<3>" error, "<4>" warning, "<6>" event, "<7>" traffic) and carries no time stamp, since the
// journal stamps every entry itself. Anywhere else (a terminal, a file) a line reads as in
// log.txt. By default traffic stays out: the journal is the administrator's record of what
// happened to the service, and log.txt already holds every request. Formats only; the log
// writes.
#include <optional>
#include <string>
#include <string_view>

#include "server/service/LogKind.h"

namespace vnt {

struct JournalMirror {
    enum class Scope {
        None,    // nothing
        Events,  // every kind but traffic
        All,     // every line
    };
    Scope scope = Scope::Events;
    bool journalStream = false;  // standard error is the journal's stream

    bool Mirrors(LogKind kind) const;
    // What starts a line of the kind on standard error: its priority in the journal's stream,
    // else nothing.
    const char* Priority(LogKind kind) const;
    // Appends the standard error form of a log line, ended by a line feed, to `out`; nothing
    // when its kind is not mirrored.
    void Append(LogKind kind, std::string_view stamp, std::string_view message,
                std::string& out) const;
};

// The scope a command line names ("none", "events", "all"); nullopt for any other word.
std::optional<JournalMirror::Scope> JournalScopeNamed(std::string_view name);

}  // namespace vnt
