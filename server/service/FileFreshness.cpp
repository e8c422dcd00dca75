// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/FileFreshness.h"

#include "server/service/VantorService.h"
#include "wire/AdminWords.h"

namespace vnt {
namespace {

// Compares the version each client holds with the store's current one and tells the manager when
// the answer flips. An entry of unknown version never counts as current, even if the store's
// version is unknown too. Both Note routines take the answer before they change anything, then
// compare it with the answer afterwards, so a change of version that leaves the answer alone sends
// nothing.
bool Holds(const ClientEntry& entry, const PhraseFileVersion& current) {
    return entry.FileVersion.Known() && entry.FileVersion == current;
}

void Report(VantorService& service, int index, bool current) {
    const std::string id = service.Registry().Clients().IDOf(index);
    if (!id.empty()) service.NotifyManager(FreshnessNotice(id, current));
}

}  // namespace

PhraseFileVersion VersionOf(const struct stat& info) {
    // Modification time in nanoseconds, so 2 s and 5 ns give 2000000005. The inode tells apart two
    // files that share a time, as when one replaces the other.
    return {info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec,
            static_cast<uint64_t>(info.st_ino)};
}

std::string FreshnessNotice(std::string_view id, bool current) {
    return admin::Reply(admin::kClientFile, std::string(id) + ";" + (current ? "1" : "0"));
}

bool HoldsCurrentFile_Locked(VantorService& service, const ClientEntry& entry) {
    return Holds(entry, service.PhraseFile().Store().CurrentVersion());
}

void ReportFreshness_Locked(VantorService& service, int index) {
    Report(service, index,
           HoldsCurrentFile_Locked(service, service.Registry().Clients().Entry(index)));
}

void NoteClientVersion_Locked(VantorService& service, int index, const PhraseFileVersion& version) {
    ClientEntry& entry = service.Registry().Clients().Entry(index);
    const PhraseFileVersion current = service.PhraseFile().Store().CurrentVersion();
    const bool before = Holds(entry, current);
    entry.FileVersion = version;
    // The answer has just two values, so once it differs the new one is !before.
    if (Holds(entry, current) != before) Report(service, index, !before);
}

void NoteCurrentVersion_Locked(VantorService& service, const PhraseFileVersion& version,
                               int holder) {
    PhraseFileStore& phrases = service.PhraseFile().Store();
    // Kept as a copy, because the loop still needs the old version after the store has moved on.
    const PhraseFileVersion previous = phrases.CurrentVersion();
    if (version == previous) {
        // With the current version unchanged, no other client's answer can change.
        if (holder >= 0) NoteClientVersion_Locked(service, holder, version);
        return;
    }
    phrases.SetCurrentVersion(version);
    ClientRegistry& clients = service.Registry().Clients();
    for (int index = 0; index < clients.Count(); ++index) {
        ClientEntry& entry = clients.Entry(index);
        // The old answer is measured against the old version, the new one against the new. When
        // the file goes from A to B, a client at A is reported as "0", the holder that sent B goes
        // from "1" to "1" unreported if it had A, and a client at an older version stays silent.
        const bool before = Holds(entry, previous);
        if (index == holder) entry.FileVersion = version;
        if (Holds(entry, version) != before) Report(service, index, !before);
    }
}

}  // namespace vnt
