// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/ServerPaths.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace vnt {
namespace {

std::filesystem::path HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::filesystem::path(home) : std::filesystem::path("/tmp");
}

// Settles one folder by precedence: the command-line option, then the environment variable, then a
// default picked by who runs the process. An empty string counts as not given in both places, so
// with an empty option and envName set to /data the result is /data.
std::filesystem::path Choose(const char* option, const char* envName,
                             const std::filesystem::path& forRoot,
                             const std::filesystem::path& forUser) {
    if (option && *option) return option;
    if (const char* env = std::getenv(envName); env && *env) return env;
    // The effective user ID decides, so the root default applies only while the process has root's
    // rights.
    return geteuid() == 0 ? forRoot : forUser;
}

}  // namespace

std::filesystem::path ServerPaths::DataFolder() const {
    std::error_code ignored;
    // The error is dropped and the path returned regardless; a folder that could not be created
    // shows up when a file in it is first used.
    std::filesystem::create_directories(dataDir, ignored);
    return dataDir;
}

std::filesystem::path ServerPaths::DefaultPhraseFile() const {
    std::error_code error;
    auto folder = DefaultPhraseFolder();
    std::filesystem::create_directories(folder, error);
    // A folder that already exists leaves error clear, so only a real failure leads here.
    if (error) return programFile.parent_path() / "phrases.vtp";
    return folder / "phrases.vtp";
}

ServerPaths ServerPaths::Resolve(const char* dataDirOption, const char* documentsDirOption) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::filesystem::path userData =
        (xdg && *xdg ? std::filesystem::path(xdg) : HomeFolder() / ".local/share");
    ServerPaths paths;
    paths.dataDir = Choose(dataDirOption, "VANTOR_DATA_DIR", "/var/lib/vantor-server",
                           userData / "vantor-server");
    paths.documentsDir =
        Choose(documentsDirOption, "VANTOR_DOCUMENTS_DIR", "/srv", HomeFolder() / "Documents");
    std::error_code error;
    // With an error code passed, an unreadable link leaves programFile empty instead of throwing,
    // so Resolve still returns the other two folders.
    paths.programFile = std::filesystem::read_symlink("/proc/self/exe", error);
    return paths;
}

}  // namespace vnt
