// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which clients hold the current phrase file. Each registry entry remembers the version it last
// received or sent (ClientEntry::FileVersion); the phrase file store remembers the current one.
// The manager is told "clfile:" + ID + ";" + "1" or "0" whenever a client's answer changes, and
// after every "cladd:" record of an entry. Versions come from the stat(2) calls that downloads,
// uploads and restores make anyway, so no command pays an extra one. The _Locked routines:
// caller holds ServerLock (exclusively for those that change a version).
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "server/registry/ClientEntry.h"

namespace vnt {

class VantorService;

// The version of the file that a stat(2) or fstat(2) described.
PhraseFileVersion VersionOf(const struct stat& info);

// "clfile:" + ID + ";" + "1" (has the current file) or "0".
std::string FreshnessNotice(std::string_view id, bool current);

// True when the entry holds the current version. Either side of ServerLock.
bool HoldsCurrentFile_Locked(VantorService& service, const ClientEntry& entry);

// The notice for the entry at index; nothing for an entry without an ID. Either side.
void ReportFreshness_Locked(VantorService& service, int index);

// The client at index now holds `version`; tells the manager when its answer changed.
// Exclusive.
void NoteClientVersion_Locked(VantorService& service, int index, const PhraseFileVersion& version);

// The phrase file is now at `version`, which the client at index `holder` holds (-1: none):
// every client whose answer changes is reported. Exclusive.
void NoteCurrentVersion_Locked(VantorService& service, const PhraseFileVersion& version,
                               int holder = -1);

}  // namespace vnt
