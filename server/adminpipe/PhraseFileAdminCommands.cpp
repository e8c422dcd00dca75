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
    service.NotifyManager(ReplyTo(request, service.Phrases().FileLocation()));
}

void SetFile(VantorService& service, const AdminRequest& request) {
    PhraseFileStore& phrases = service.Phrases();
    // config.ini could not hold it: the next start would find no settings to serve with.
    if (HasControlCharacter(request.argument)) {
        service.WriteLog("Phrase file location not changed: the new one holds a control character");
        service.NotifyManager(ReplyTo(request, "nofile"));
        return;
    }
    if (phrases.FileNetMode() == 0 && !FolderExists(request.argument)) {
        service.NotifyManager(ReplyTo(request, "nofile"));
        return;
    }
    phrases.SetFileLocation(std::string(request.argument));
    service.NotifyManager(ReplyTo(request, "OK"));
}

void FileMode(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, std::to_string(service.Phrases().FileNetMode())));
}

void SetFileMode(VantorService& service, const AdminRequest& request) {
    service.Phrases().SetFileNetMode(CheckedMode(NumberOr(request.argument, 0)));
}

void FileStatus(VantorService& service, const AdminRequest&) {
    service.NotifyManager(service.Phrases().FileStatusMessage());
}

void FileUpdate(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, BoolText(service.UpdateFileOnStartOnly())));
}

void SetFileUpdate(VantorService& service, const AdminRequest& request) {
    service.SetUpdateFileOnStartOnly(FlagOr(request.argument, false));
}

void DoBackup(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, BoolText(service.BackupOn())));
}

void SetDoBackup(VantorService& service, const AdminRequest& request) {
    service.SetBackupOn(FlagOr(request.argument, true));
}

void BackupCount(VantorService& service, const AdminRequest& request) {
    service.NotifyManager(ReplyTo(request, std::to_string(service.Phrases().BackupMaxCount())));
}

void SetBackupCount(VantorService& service, const AdminRequest& request) {
    service.Phrases().SetBackupCount(NumberOr(request.argument, 10));
}

constexpr std::array kCommands{
    AdminCommand{"getfile", File},
    AdminCommand{"setfile:", SetFile},
    AdminCommand{"getfilemode", FileMode},
    AdminCommand{"setfilemode:", SetFileMode},
    AdminCommand{"getfilestats", FileStatus},
    AdminCommand{"getfileupdate", FileUpdate},
    AdminCommand{"setfileupdate:", SetFileUpdate},
    AdminCommand{"getdobackup", DoBackup},
    AdminCommand{"setdobackup:", SetDoBackup},
    AdminCommand{"getbackupcount", BackupCount},
    AdminCommand{"setbackupcount:", SetBackupCount},
};

}  // namespace

std::span<const AdminCommand> PhraseFileAdminCommands() {
    return kCommands;
}

}  // namespace vnt
