// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a log line tells, chosen where the line is written. log.txt and the admin channel show
// every kind alike; standard error (the journal under systemd) shows traffic only when asked
// and gives each line the priority of its kind.
namespace vnt {

enum class LogKind {
    Error,    // an operation failed
    Warning,  // a refusal or a damaged file the server worked around
    Event,    // start, stop, settings, rights, uploads, backups
    Traffic,  // one client's requests and the answers to them
};

}  // namespace vnt
