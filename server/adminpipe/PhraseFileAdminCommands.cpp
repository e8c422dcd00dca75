// SPDX-License-Identifier: GPL-3.0-or-later
// The phrase file: where it is, how it is shared, whether clients take changes only at their
// start, and its backups.
#include <array>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/AsciiText.h"
#include "server/adminpipe/AdminArguments.h"
#include "server/adminpipe/AdminCommandGroups.h"
#include "server/service/VantorService.h"
#include "wire/AdminWords.h"

namespace vnt {
namespace {

// A file the service sends itself (mode 0) must be in a folder that exists; in the other
// modes the clients reach the path themselves, so it is taken as given.
bool FolderExists(std::string_view location) {
    std::filesystem::path folder = std::filesystem::path(location).parent_path();
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}

void File(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, service.PhraseFile().Store().FileLocation()));
}

void SetFile(VantorService& service, const AdminRequest& request) {
    PhraseFileStore& phrases = service.PhraseFile().Store();
    // config.ini could not hold it: the next start would find no settings to serve with.
    if (HasControlCharacter(request.argument)) {
        service.WriteLog("Phrase file location not changed: the new one holds a control character");
        service.NotifyManager(ReplyTo(request, admin::kNoFile));
        return;
    }
    if (phrases.FileNetMode() == 0 && !FolderExists(request.argument)) {
        service.NotifyManager(ReplyTo(request, admin::kNoFile));
        return;
    }
    phrases.SetFileLocation(std::string(request.argument));
    service.NotifyManager(ReplyTo(request, admin::kDone));
}

void FileMode(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(
        ReplyTo(request, std::to_string(service.PhraseFile().Store().FileNetMode())));
}

void SetFileMode(VantorService& service, const AdminRequest& request) {
    service.PhraseFile().Store().SetFileNetMode(
        CheckedMode(NumberOr(request.argument, DefaultOf(request))));
}

void FileStatus(VantorService& service, const AdminRequest&) {
    service.NotifyManager(service.PhraseFile().Store().FileStatusMessage());
}

void FileUpdate(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, BoolText(service.Settings().UpdateFileOnStartOnly())));
}

void SetFileUpdate(VantorService& service, const AdminRequest& request) {
    service.Settings().SetUpdateFileOnStartOnly(FlagOr(request.argument, DefaultOf(request) != 0));
}

void DoBackup(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, BoolText(service.Settings().BackupOn())));
}

void SetDoBackup(VantorService& service, const AdminRequest& request) {
    service.Settings().SetBackupOn(FlagOr(request.argument, DefaultOf(request) != 0));
}

void BackupCount(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(
        ReplyTo(request, std::to_string(service.PhraseFile().Store().BackupMaxCount())));
}

void SetBackupCount(VantorService& service, const AdminRequest& request) {
    service.PhraseFile().Store().SetBackupCount(NumberOr(request.argument, DefaultOf(request)));
}

constexpr std::array kHandlers{
    SettingHandlers{SettingId::File, File, SetFile},
    SettingHandlers{SettingId::FileMode, FileMode, SetFileMode},
    SettingHandlers{SettingId::FileStatus, FileStatus},
    SettingHandlers{SettingId::FileUpdate, FileUpdate, SetFileUpdate},
    SettingHandlers{SettingId::DoBackup, DoBackup, SetDoBackup},
    SettingHandlers{SettingId::BackupCount, BackupCount, SetBackupCount},
};

}  // namespace

std::span<const SettingHandlers> PhraseFileSettingHandlers() {
    return kHandlers;
}

}  // namespace vnt
